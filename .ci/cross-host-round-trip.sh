#!/usr/bin/env bash
# A boot text written on the Windows build loads on the Linux build and the
# other way round, word for word.
#
#   .ci/cross-host-round-trip.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
wine=${WINE64:-/usr/lib/wine/wine64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$OLDPWD/examples/demo.out" linux.out
cp "$OLDPWD/examples/demo.out" windows.out

# secdump exits with the entry address; the boot texts are what count here.
echo 2 | "$linux/bin/secdump" -out linux.out >/dev/null || true
echo 2 | "$wine" "$windows/bin/secdump.exe" -out windows.out >/dev/null || true

grep -q $'\r' linux.out.c && { echo "the Linux boot text has CR line ends"; exit 1; }
[[ $(grep -c $'\r$' windows.out.c) == $(wc -l < windows.out.c) ]] || { echo "the Windows boot text is not CR LF throughout"; exit 1; }
cmp <(tr -d '\r' < windows.out.c) linux.out.c || { echo "the boot texts differ beyond their line ends"; exit 1; }

EVMDSK54X_MEMORY=reference.mem "$linux/bin/hostload" linux.out.c >/dev/null
EVMDSK54X_MEMORY=windows-on-linux.mem "$linux/bin/hostload" windows.out.c >/dev/null
EVMDSK54X_MEMORY=linux-on-windows.mem "$wine" "$windows/bin/hostload.exe" linux.out.c >/dev/null
cmp reference.mem windows-on-linux.mem
cmp reference.mem linux-on-windows.mem
[[ $(od -A n -t x2 -j 0xFE -N 2 reference.mem | tr -d ' ') == 0500 ]]
echo "cross-host round trip: the same $(stat -c %s reference.mem) bytes of DSP memory every way"
