#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time on a corpus that starts from the
# seeds kept in the source tree and grows between runs; an input that breaks
# a promise is left in the corpus folder as crash-*, to be kept as a seed.
# usage: run_fuzzer.sh FUZZER SEEDS CORPUS SECONDS
set -euo pipefail
fuzzer=$1 seeds=$2 corpus=$3 seconds=$4
mkdir -p "$corpus"
cp -n "$seeds"/* "$corpus"/
exec "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$corpus/" "$corpus"
