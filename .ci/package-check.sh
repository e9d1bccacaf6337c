#!/usr/bin/env bash
# Builds the .deb, installs it into a temporary root and runs the chain with
# the installed programs; checks `cmake --install` the same way.
#
#   .ci/package-check.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >/dev/null
deb=$(ls "$work"/packages/*.deb)
dpkg-deb -x "$deb" "$work/root"
cmake --install "$build" --prefix "$work/installed" >/dev/null

for root in "$work/root/usr" "$work/installed"; do
  test -f "$root/share/man/man1/secdump.1" -a -f "$root/share/man/man1/hostload.1"
  cp "$source/examples/demo.out" "$work/demo.out"
  rm -f "$work/dsp.mem"
  echo 2 | "$root/bin/secdump" -out "$work/demo.out" >/dev/null
  # No build tree to lean on: the driver library must come from the root.
  (cd / && env -u LD_LIBRARY_PATH EVMDSK54X_MEMORY="$work/dsp.mem" "$root/bin/hostload" "$work/demo.out.c" >/dev/null)
  ldd "$root/bin/hostload" | grep -q "libevmdsk54x.so => $root/"
  [[ $(od -A n -t x2 -j 0xFE -N 2 "$work/dsp.mem" | tr -d ' ') == 0500 ]]
done
echo "package check: $(basename "$deb") and cmake --install both give working programs"
