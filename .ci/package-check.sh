#!/usr/bin/env bash
# Checks the packages a build makes.
#
#   .ci/package-check.sh deb BUILD_DIR   the .deb passes lintian; it and
#       `cmake --install` each give programs that run the chain on the
#       simulated board they carry in its private directory, named by
#       HOSTLOAD_DRIVER; without it hostload refuses to load, says where
#       the simulated board is, and --version still exits 0
#   .ci/package-check.sh zip BUILD_DIR   the Windows zip has the programs in
#       bin/, README.txt and LICENSE.txt with CR LF line ends at its root,
#       and the simulated board, with its note, only in simulated-board/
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
  for file in bin/secdump.exe bin/hostload.exe simulated-board/evmdsk54x.dll simulated-board/README.txt README.txt LICENSE.txt; do
    grep -qx "$file" <<<"$listing" || { echo "$(basename "$zip") lacks $file"; exit 1; }
  done
  if grep -q '^bin/.*\.dll$' <<<"$listing"; then
    echo "$(basename "$zip") has a DLL in bin/, where hostload.exe looks for the driver first"
    exit 1
  fi
  unzip -q "$zip" -d "$work/unzipped"
  for text in "$work"/unzipped/*/README.txt "$work"/unzipped/*/LICENSE.txt "$work"/unzipped/*/simulated-board/README.txt; do
    [[ $(grep -c $'\r$' "$text") == $(wc -l <"$text") ]] || { echo "$text is not CR LF throughout"; exit 1; }
  done
  echo "package check: $(basename "$zip") keeps the simulated board apart from the programs, its texts in CR LF"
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
  simulated=$(ls "$root"/lib/*/dsk-boot-tools/libevmdsk54x.so "$root"/lib/dsk-boot-tools/libevmdsk54x.so 2>/dev/null || true)
  if readelf -d "$root/bin/hostload" | grep -q 'R\(UN\)\?PATH'; then
    echo "the installed hostload has a RUNPATH"
    exit 1
  fi
  cp "$source/examples/demo.out" "$work/demo.out"
  rm -f "$work/dsp.mem"
  echo 2 | "$root/bin/secdump" -out "$work/demo.out" >/dev/null || true # exits with the entry address

  # No driver: the first board step fails, naming the simulated board; nothing is written.
  status=0
  (cd / && env -u HOSTLOAD_DRIVER -u LD_LIBRARY_PATH EVMDSK54X_MEMORY="$work/dsp.mem" "$root/bin/hostload" "$work/demo.out.c" >"$work/refused.txt") || status=$?
  [[ $status == 255 && ! -e $work/dsp.mem ]] || { cat "$work/refused.txt"; echo "hostload without a driver: status $status"; exit 1; }
  grep -q '^\*\*   Initializing DSK communication channel!! Error:$' "$work/refused.txt"
  grep -q '^no driver library for the board was found' "$work/refused.txt"
  grep -qx "For a run without a board, name the simulated board: HOSTLOAD_DRIVER=$simulated" "$work/refused.txt" \
    || { cat "$work/refused.txt"; echo "the refusal does not name the simulated board $simulated"; exit 1; }
  (cd / && env -u HOSTLOAD_DRIVER -u LD_LIBRARY_PATH "$root/bin/hostload" --version >"$work/version.txt")
  grep -q '^driver library: none found' "$work/version.txt"

  (cd / && env -u LD_LIBRARY_PATH HOSTLOAD_DRIVER="$simulated" EVMDSK54X_MEMORY="$work/dsp.mem" "$root/bin/hostload" "$work/demo.out.c" >/dev/null 2>&1)
  [[ $(od -A n -t x2 -j 0xFE -N 2 "$work/dsp.mem" | tr -d ' ') == 0500 ]]
done
echo "package check: $(basename "$deb") passes lintian; it and cmake --install both give working programs, and a hostload that refuses to load without a driver"
