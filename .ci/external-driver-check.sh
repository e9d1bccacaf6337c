#!/usr/bin/env bash
# Builds hostload against an external driver library, as a user with a real
# board would, and proves the build: the stand-in for a third-party driver
# is the simulated board, built on its own outside this tree's build and
# copied to a directory of its own. The test suite still runs in full
# against the simulated board; the hostload that is built and installed
# loads the example image through the external library, found through its
# RUNPATH.
#
#   .ci/external-driver-check.sh [JOBS]
set -euo pipefail
jobs=${1:-$(nproc)}
source=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$source" -B "$work/stand-in" -DDSK_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/stand-in" --target evmdsk54x -j "$jobs" >/dev/null
mkdir -p "$work/vendor/lib"
cp "$work/stand-in/bin/libevmdsk54x.so" "$work/vendor/lib/"
rm -rf "$work/stand-in"
driver="$work/vendor/lib/libevmdsk54x.so"

cmake -S "$source" -B "$work/build" -DDSK_DRIVER=external -DDSK_DRIVER_LIBRARY="$driver" \
  -DDSK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$work/build" -j "$jobs" >/dev/null
ctest --test-dir "$work/build" -j 4 --output-on-failure --no-tests=error | tail -n 3

cmake --install "$work/build" --prefix "$work/installed" >/dev/null
# Nothing of the simulated board is installed with an external driver.
[[ -z $(find "$work/installed" -name 'libevmdsk54x*') ]]
cp "$source/examples/demo.out" "$work/demo.out"
echo 2 | "$work/build/bin/secdump" -out "$work/demo.out" >/dev/null || true # exits with the entry address
for hostload in "$work/build/bin/hostload" "$work/installed/bin/hostload"; do
  ldd "$hostload" | grep -q "libevmdsk54x.so => $driver" || { echo "$hostload does not load $driver"; exit 1; }
  rm -f "$work/dsp.mem"
  (cd / && env -u LD_LIBRARY_PATH EVMDSK54X_MEMORY="$work/dsp.mem" "$hostload" "$work/demo.out.c" >/dev/null)
  [[ $(od -A n -t x2 -j 0xFE -N 2 "$work/dsp.mem" | tr -d ' ') == 0500 ]]
done
# The tests' copy stays on the simulated board built with it.
ldd "$work/build/simulated-board/hostload" | grep -q "libevmdsk54x.so => $work/build/simulated-board/"
echo "external driver: hostload built and installed against $(basename "$driver") loads the example image"
