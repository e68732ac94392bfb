"""The figures of the hostile input: each fuzz target run much longer than in
the tests (SOLVANE_FUZZ_SECONDS each, 600 unless said), its executions
counted; and the damaged-file campaign's outcomes and slowest refusal."""
import os
import re
import subprocess
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
FUZZ_TARGETS = ("field_number", "codepage", "uri_list")
# The codes a refusal may carry, by the names the page gives them.
CODES = {"0x80040218": "VFW_E_CANNOT_RENDER", "0x8004022F": "VFW_E_INVALID_FILE_FORMAT",
         "0x80040240": "VFW_E_UNKNOWN_FILE_TYPE", "0x80040265": "VFW_E_UNSUPPORTED_STREAM", "0x80004005": "E_FAIL"}


def fuzz(build, seconds):
    """By target: the inputs it ran in the time, and whether one broke a
    promise. The corpus grows in a folder of its own from the kept seeds."""
    found = {}
    corpora = tempfile.mkdtemp(prefix="solvane-fuzz-")
    for name in FUZZ_TARGETS:
        run = subprocess.run([f"{ROOT}/tests/fuzz/run_fuzzer.sh", f"{build}/tests/fuzzers/{name}",
                              f"{ROOT}/tests/fuzz/corpus/{name}", f"{corpora}/{name}", str(seconds)],
                             capture_output=True, text=True)
        executions = re.search(r"stat::number_of_executed_units:\s*(\d+)", run.stderr)
        found[name] = (int(executions.group(1)) if executions else 0, run.returncode == 0)
    return found


def damaged_files(build):
    """The campaign's figures as the test prints them: (figure, value)."""
    out = subprocess.run([f"{build}/tests/damaged_files_test"], capture_output=True, text=True,
                         env=dict(os.environ, SOLVANE_AUDIO="null")).stdout
    return [(named(figure), value) for figure, value in re.findall(r"^damaged files (.+?): (.+)$", out, re.MULTILINE)]


def named(figure):
    """A figure with each code it holds named."""
    return re.sub(r"0x[0-9A-F]{8}", lambda code: f"{CODES.get(code[0], code[0])} ({code[0]})", figure)


def section(build):
    """The page's section on hostile input, in Markdown."""
    seconds = int(os.environ.get("SOLVANE_FUZZ_SECONDS", "600"))
    lines = ["", "## Hostile input", "",
             f"Each fuzz target ran for {seconds} s on one core, from the seeds in `tests/fuzz/corpus`; "
             "each input is checked against the reader's promises (see the targets in `tests/fuzz`).", "",
             "| fuzz target | executions | per second | promises held |", "|---|---|---|---|"]
    for name, (executions, held) in fuzz(build, seconds).items():
        lines.append(f"| {name} | {executions} | {executions // max(1, seconds)} | {'yes' if held else 'NO'} |")
    lines += ["", "The damaged-file campaign (`tests/media/damaged_files_test.cpp`): small valid files of every "
              "format damaged from a fixed seed, each rendered and played by the real filter graph on the silent "
              "output.", "", "| damaged files | |", "|---|---|"]
    lines += [f"| {figure} | {value} |" for figure, value in damaged_files(build)]
    return "\n".join(lines) + "\n"
