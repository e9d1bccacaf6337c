#!/usr/bin/env bash
# Configuring for Windows writes nothing into the home directory: Wine runs
# in a prefix of the build tree (cmake/mingw-w64.cmake) when WINEPREFIX is
# not set, as the tests' configure runs it. A fresh build directory is
# configured twice, the first time making the prefix and the second running
# Wine in it, each time with HOME an empty directory.
#
#   .ci/wine-prefix-check.sh [PRESET]
set -euo pipefail
preset=${1:-mingw}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
for round in first second; do
  HOME=$work/home env -u WINEPREFIX cmake --preset "$preset" -B "$work/build" >"$work/configure.log" 2>&1 \
    || { cat "$work/configure.log"; exit 1; }
  left=$(cd "$work/home" && find . -mindepth 1)
  [[ -z $left ]] || { echo "configuring for Windows ($round time) wrote into HOME:"; echo "$left"; exit 1; }
done
[[ -f $work/build/wineprefix/system.reg ]] || { echo "Wine's prefix is not in the build tree"; exit 1; }
echo "wine prefix check: configuring $preset twice left an empty HOME empty, with Wine's prefix in the build tree"
