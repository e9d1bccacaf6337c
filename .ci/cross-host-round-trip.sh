#!/usr/bin/env bash
# A boot text written on each Windows build loads on the Linux build, and
# the Linux build's loads on each Windows build, word for word.
#
#   .ci/cross-host-round-trip.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR:WINE_LOADER...
set -euo pipefail
linux=$(realpath "$1")
shift
hosts=()
for host in "$@"; do
  hosts+=("$(realpath "${host%%:*}"):${host#*:}")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$OLDPWD/examples/demo.out" linux.out

# secdump exits with the entry address; the boot texts are what count here.
echo 2 | "$linux/bin/secdump" -out linux.out >/dev/null || true
grep -q $'\r' linux.out.c && { echo "the Linux boot text has CR line ends"; exit 1; }
# Each hostload on the simulated board of its own build.
linux_board=$linux/simulated-board/libevmdsk54x.so
HOSTLOAD_DRIVER=$linux_board EVMDSK54X_MEMORY=reference.mem "$linux/bin/hostload" linux.out.c >/dev/null 2>&1
[[ $(od -A n -t x2 -j 0xFE -N 2 reference.mem | tr -d ' ') == 0500 ]]

for host in "${hosts[@]}"; do
  windows=${host%%:*}
  wine=${host#*:}
  name=$(basename "$windows")
  cp linux.out "$name.out"
  echo 2 | "$wine" "$windows/bin/secdump.exe" -out "$name.out" >/dev/null || true
  [[ $(grep -c $'\r$' "$name.out.c") == $(wc -l < "$name.out.c") ]] || { echo "the $name boot text is not CR LF throughout"; exit 1; }
  cmp <(tr -d '\r' < "$name.out.c") linux.out.c || { echo "the $name boot text differs beyond its line ends"; exit 1; }
  HOSTLOAD_DRIVER=$linux_board EVMDSK54X_MEMORY="$name-on-linux.mem" "$linux/bin/hostload" "$name.out.c" >/dev/null 2>&1
  HOSTLOAD_DRIVER="Z:$windows/simulated-board/evmdsk54x.dll" EVMDSK54X_MEMORY="linux-on-$name.mem" \
    "$wine" "$windows/bin/hostload.exe" linux.out.c >/dev/null 2>&1
  cmp reference.mem "$name-on-linux.mem"
  cmp reference.mem "linux-on-$name.mem"
done
echo "cross-host round trip: the same $(stat -c %s reference.mem) bytes of DSP memory every way"
