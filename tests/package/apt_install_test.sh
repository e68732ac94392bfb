#!/usr/bin/env bash
# The Debian package as a user installs it: `apt-get install ./solvane_*.deb`
# into a clean Debian 12 made by debootstrap from the machine's own archive
# (the base system is kept in the cache between runs); the installed program
# started through its menu entry's command on this display plays a WAV and an
# MP3 with the capture output; then the package is removed. Exits 77
# (skipped) where the Debian archive cannot be reached.
# usage: apt_install_test.sh BUILD_DIR SOURCE_DIR   (as root, on a display: scripts/virtual-display)
set -euo pipefail
build=$1 source=$2
source "$source/scripts/panel.sh"
cache=${SOLVANE_CACHE:-$HOME/.cache/solvane}
base=$cache/bookworm-minbase.tar
work=$(mktemp -d)
root=$work/root
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

skip() {
  echo "skipped: $1"
  exit 77
}

# Runs a command in the clean system, with nothing of this one's environment
# but the display; the command takes this shell's process.
in_root() {
  exec chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    DISPLAY="$DISPLAY" "$@"
}

mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -m1 '/debian$' || true)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $2 ~ /\/debian$/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || skip "no Debian archive in the apt sources"
if [ ! -f "$base" ]; then
  mkdir -p "$cache"
  debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    skip "the Debian archive ($mirror) cannot be reached: $(tail -n 1 "$work/debootstrap.log")"
  tar -C "$work/base" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$work/base"
fi
mkdir "$root"
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
(in_root apt-get update -qq) >/dev/null 2>&1 || skip "the Debian archive ($mirror) cannot be reached"

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
cp "$work"/out/solvane_*.deb "$root/tmp/"
deb=$(cd "$root/tmp" && ls solvane_*.deb)
(in_root apt-get install -y -q "/tmp/$deb") >"$work/install.log" 2>&1 || { tail -n 20 "$work/install.log" >&2; exit 1; }
echo "ok: apt-get installs ./$deb and what it depends on into a clean Debian 12"

sox -n -r 44100 -c 2 -b 16 "$root/tmp/tone.wav" synth 0.5 sine 440 vol 0.5
gst-launch-1.0 -q audiotestsrc freq=660 num-buffers=30 ! audioconvert ! lamemp3enc ! filesink location="$root/tmp/tone.mp3"
mkdir "$root/tmp/capture"
command=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/solvane.desktop")
(in_root env SOLVANE_AUDIO=capture:/tmp/capture $command) &
pid=$! # the program itself
window=$(wait_for_panel)
xdotool windowfocus --sync "$window" key alt+1
xdotool type --delay 5 /tmp/tone.wav
xdotool key alt+2
xdotool type --delay 5 /tmp/tone.mp3
xdotool key alt+p
# Both tracks have played once the reset released their graphs, which closes
# their captures.
played() {
  [ -f "$root/tmp/capture/graph1-0.wav" ] && ! ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "/tmp/capture/"
}
for _ in $(seq 300); do
  played && break
  sleep 0.1
done
for track in 0 1; do
  peak=$(sox "$root/tmp/capture/graph$track-0.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
  awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.1) }' || { echo "track $((track + 1)) played no sound" >&2; exit 1; }
done
echo "ok: the installed program, started by its menu entry's command, played the WAV and the MP3"
xdotool windowfocus --sync "$window" key Escape
expect_exit "$pid" 0

(in_root apt-get remove -y -q solvane) >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; exit 1; }
[ ! -e "$root/usr/bin/solvane" ] && [ ! -e "$root/usr/share/applications/solvane.desktop" ] || {
  echo "files left after removal" >&2
  exit 1
}
echo "ok: apt-get removes it cleanly"
