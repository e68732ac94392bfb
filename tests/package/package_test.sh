#!/usr/bin/env bash
# The packages, made by scripts/package as the README gives it, from a build
# folder of their own that starts empty: the Debian package unpacked into a
# clean folder holds what a desktop needs and its program starts; the
# metadata validates; the Windows zip holds the program and its read-me.
# usage: package_test.sh SOURCE_DIR   (on a display: scripts/virtual-display)
set -euo pipefail
source=$1
source "$source/scripts/panel.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

desktop-file-validate "$source/desktop/solvane.desktop"
appstreamcli validate --no-net "$source/desktop/org.solvane.Solvane.metainfo.xml" >/dev/null
echo "ok: the desktop entry and the metainfo validate"

SOLVANE_BUILD="$work/build" "$source/scripts/package" "$work/out" >/dev/null
deb=$(ls "$work"/out/*.deb)
echo "ok: scripts/package made $(basename "$deb") and $(cd "$work/out" && ls *.zip) from an empty build folder"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libfltk1.3 libgstreamer1.0-0 gstreamer1.0-plugins-ugly timgm6mb-soundfont fonts-ipafont-gothic; do
  grep -q "$needed" <<<"$depends" || { echo "the package does not depend on $needed: $depends" >&2; exit 1; }
done
echo "ok: its dependencies hold the linked libraries (from dpkg-shlibdeps) and what it loads at run time"
errors=$(lintian --fail-on error --tag-display-limit 0 "$deb" 2>/dev/null | grep '^E:' || true)
if [ -n "$errors" ]; then
  echo "$errors" >&2
  exit 1
fi
echo "ok: lintian reports no error"
dpkg -x "$deb" "$work/root"
expected="./usr/bin/solvane
./usr/share/applications/solvane.desktop
./usr/share/doc/solvane/changelog.gz
./usr/share/doc/solvane/copyright
./usr/share/icons/hicolor/16x16/apps/solvane.png
./usr/share/icons/hicolor/256x256/apps/solvane.png
./usr/share/icons/hicolor/32x32/apps/solvane.png
./usr/share/icons/hicolor/48x48/apps/solvane.png
./usr/share/man/man1/solvane.1.gz
./usr/share/metainfo/org.solvane.Solvane.metainfo.xml"
files=$(cd "$work/root" && find . -type f | sort)
if [ "$files" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$files") >&2 || true
  exit 1
fi
echo "ok: the package holds the program, its menu entry, four icons, its metainfo, manual page, copyright and changelog"

# The menu entry's command, found where the package put the program.
command=$(sed -n 's/^Exec=//p' "$work/root/usr/share/applications/solvane.desktop")
PATH="$work/root/usr/bin:$PATH" SOLVANE_AUDIO=null $command &
pid=$!
window=$(wait_for_panel)
xdotool windowfocus --sync "$window" key Escape
expect_exit "$pid" 0
echo "ok: the menu entry's command ($command) opens the panel, which closes with exit code 0"

python3 - "$work/out/SOLVANE-windows.zip" <<'PY'
import sys, zipfile
names = sorted(zipfile.ZipFile(sys.argv[1]).namelist())
assert names == ["SOLVANE/", "SOLVANE/README.txt", "SOLVANE/SOLVANE.exe"] or \
    names == ["SOLVANE/README.txt", "SOLVANE/SOLVANE.exe"], names
print("ok: the Windows zip holds SOLVANE.exe and its read-me")
PY
