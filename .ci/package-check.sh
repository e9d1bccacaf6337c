#!/usr/bin/env bash
# Checks the packages a build makes.
#
#   .ci/package-check.sh deb BUILD_DIR   the .deb passes lintian; it and
#       `cmake --install` each give programs that run the chain, with the
#       simulated board only in its private directory
#   .ci/package-check.sh zip BUILD_DIR   the Windows zip has the programs in
#       bin/ and the simulated board, with its note, only in simulated-board/
set -euo pipefail
kind=$1
build=$(realpath "$2")
source=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >/dev/null

if [[ $kind == zip ]]; then
  zip=$(ls "$work"/packages/*.zip)
  listing=$(unzip -Z1 "$zip" | sed 's|^[^/]*/||')
  for file in bin/secdump.exe bin/hostload.exe simulated-board/evmdsk54x.dll simulated-board/README.txt LICENSE.txt; do
    grep -qx "$file" <<<"$listing" || { echo "$(basename "$zip") lacks $file"; exit 1; }
  done
  if grep -q '^bin/.*\.dll$' <<<"$listing"; then
    echo "$(basename "$zip") has a DLL in bin/, where Windows looks for the driver first"
    exit 1
  fi
  echo "package check: $(basename "$zip") keeps the simulated board apart from the programs"
  exit 0
fi

deb=$(ls "$work"/packages/*.deb)
lintian --fail-on error,warning "$deb"
dpkg-deb -x "$deb" "$work/root"
cmake --install "$build" --prefix "$work/installed" >/dev/null

for root in "$work/root/usr" "$work/installed"; do
  test -f "$root/share/man/man1/secdump.1.gz" -a -f "$root/share/man/man1/hostload.1.gz"
  # Nothing in a directory that the dynamic loader searches for system libraries.
  if compgen -G "$root/lib/libevmdsk54x*" >/dev/null || compgen -G "$root/lib/*-linux-gnu/libevmdsk54x*" >/dev/null; then
    echo "the simulated board is installed where a real driver would be looked for"
    exit 1
  fi
  cp "$source/examples/demo.out" "$work/demo.out"
  rm -f "$work/dsp.mem"
  echo 2 | "$root/bin/secdump" -out "$work/demo.out" >/dev/null || true # exits with the entry address
  # No build tree to lean on: the driver library must come from the root.
  (cd / && env -u LD_LIBRARY_PATH EVMDSK54X_MEMORY="$work/dsp.mem" "$root/bin/hostload" "$work/demo.out.c" >/dev/null)
  ldd "$root/bin/hostload" | grep -q "libevmdsk54x.so => $root/bin/../lib/.*dsk-boot-tools/libevmdsk54x.so"
  [[ $(od -A n -t x2 -j 0xFE -N 2 "$work/dsp.mem" | tr -d ' ') == 0500 ]]
done
echo "package check: $(basename "$deb") passes lintian, and it and cmake --install both give working programs"
