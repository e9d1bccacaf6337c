#!/usr/bin/env bash
# hostload reaches a board maker's driver library in every way a user's
# machine offers, each time loading the example image word for word
# through a separately built copy of the simulated board standing in for
# that library:
#   Linux: through HOSTLOAD_DRIVER (the library under a versioned name with
#     no link to it), through a path built in with DSK_DRIVER_LIBRARY, and
#     through LD_LIBRARY_PATH; and (as root, in a mount namespace of its own,
#     so that the machine's /usr/local/lib and loader's cache stay as they
#     are) a driver installed as libevmdsk54x.so.1 alone in /usr/local/lib,
#     found by following hostload's advice word for word;
#   Windows, under Wine, the zips' hostload.exe: the 32-bit one with the
#     simulated board built cdecl with plain names, stdcall with plain names
#     and stdcall with decorated names, and beside hostload.exe; the 64-bit
#     one with the 64-bit board; each refusing a DLL of the other word size.
# Also: what configure checks of DSK_DRIVER_LIBRARY and says of the options
# that are gone, that no program of the build searches the current
# directory for a library, and that hostload takes no C++ runtime from a
# driver.
#
#   .ci/driver-check.sh LINUX_BUILD MINGW_BUILD MINGW32_BUILD [JOBS]
set -euo pipefail
linux=$(realpath "$1")
mingw=$(realpath "$2")
mingw32=$(realpath "$3")
jobs=${4:-$(nproc)}
source=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all
fail() { echo "driver check: $*"; exit 1; }

cp "$source/examples/demo.out" "$work/demo.out"
echo 2 | "$linux/bin/secdump" -out "$work/demo.out" >/dev/null || true # exits with the entry address
text=$work/demo.out.c

# load PREFIX VARIABLE=VALUE... -- COMMAND...: loads the example image with
# COMMAND (hostload, or Wine and hostload.exe) from /, so that nothing of
# this tree's directories helps, in an environment of the VARIABLEs alone
# besides the system's, and checks what landed in memory against the
# reference, word for word. PREFIX goes before the paths handed over
# ("Z:" for Wine).
load() {
  local prefix=$1 memory=$work/dsp.mem settings=()
  shift
  while [[ $1 != -- ]]; do settings+=("$1"); shift; done
  shift
  rm -f "$memory"
  (cd / && env -u HOSTLOAD_DRIVER -u LD_LIBRARY_PATH EVMDSK54X_MEMORY="$prefix$memory" "${settings[@]}" \
     "$@" "$prefix$text" >"$work/out.txt" 2>&1) || { cat "$work/out.txt"; fail "$* did not load the example image"; }
  if [[ -e $work/reference.mem ]]; then
    cmp -s "$memory" "$work/reference.mem" || fail "$* (${settings[*]}) left other words in memory than the reference"
  else
    cp "$memory" "$work/reference.mem"
  fi
}
load "" HOSTLOAD_DRIVER="$linux/simulated-board/libevmdsk54x.so" -- "$linux/bin/hostload"
[[ $(od -A n -t x2 -j 0xFE -N 2 "$work/reference.mem" | tr -d ' ') == 0500 ]] || fail "the reference load did not start the DSP"

echo "-- Linux: a vendor's library, built apart from this tree"
cmake -S "$source" -B "$work/stand-in" -DDSK_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/stand-in" --target evmdsk54x -j "$jobs" >/dev/null
mkdir -p "$work/vendor/lib" "$work/vendor/search"
cp "$work/stand-in/simulated-board/libevmdsk54x.so" "$work/vendor/lib/libevmdsk54x.so.1.0"
cp "$work/stand-in/simulated-board/libevmdsk54x.so" "$work/vendor/search/libevmdsk54x.so"
vendor=$work/vendor/lib/libevmdsk54x.so.1.0
# Built from the simulated board's source, it says what it is wherever it lies.
says=" (the simulated board: no hardware is touched)"

load "" HOSTLOAD_DRIVER="$vendor" -- "$linux/bin/hostload"
load "" LD_LIBRARY_PATH="$work/vendor/search" -- "$linux/bin/hostload"
(cd / && LD_LIBRARY_PATH="$work/vendor/search" "$linux/bin/hostload" --version) | grep -qx \
  "driver library: $work/vendor/search/libevmdsk54x.so, by the system's search (LD_LIBRARY_PATH, the loader's cache, the system's library directories)$says" \
  || fail "--version does not name the library the system's search found"

echo "-- Linux: a built-in path, and what configure says"
mkdir -p "$work/built-in/bin"
touch "$work/built-in/bin/libevmdsk54x.so" # where an older build put the simulated board
cmake -S "$source" -B "$work/built-in" -DDSK_BUILD_TESTS=OFF -DDSK_DRIVER_LIBRARY="$vendor" \
  -DDSK_DRIVER=external -DDSK_DRIVER_CALL=stdcall >"$work/configure.log" 2>&1
for line in "DSK_DRIVER is no longer needed and is ignored: hostload links no driver" \
            "DSK_DRIVER_CALL is no longer needed and is ignored: the 32-bit hostload.exe calls cdecl and stdcall" \
            "Removed bin/libevmdsk54x.so" "hostload loads $vendor when HOSTLOAD_DRIVER is not set"; do
  grep -q "$line" "$work/configure.log" || { cat "$work/configure.log"; fail "configure does not say: $line"; }
done
[[ ! -e $work/built-in/bin/libevmdsk54x.so ]] || fail "configure left the old simulated board in bin/"
cmake --build "$work/built-in" --target hostload -j "$jobs" >/dev/null
load "" -- "$work/built-in/bin/hostload"
(cd / && env -u HOSTLOAD_DRIVER "$work/built-in/bin/hostload" --version) | grep -qx \
  "driver library: $vendor, the path built into this hostload$says" || fail "--version does not name the built-in path"

{ printf '\177ELF\001\001\001'; head -c 9 /dev/zero; printf '\003\000\003\000\001\000\000\000'
  head -c 16 /dev/zero; printf '\064\000'; head -c 10 /dev/zero; } >"$work/libevmdsk54x-32.so"
refused() {
  local library=$1 expected=$2
  if cmake -S "$source" -B "$work/refused" -DDSK_BUILD_TESTS=OFF -DDSK_DRIVER_LIBRARY="$library" >"$work/refused.log" 2>&1; then
    fail "configure took $library as DSK_DRIVER_LIBRARY"
  fi
  # CMake wraps its messages: compared with the line breaks made blanks.
  tr -s ' \n' '  ' <"$work/refused.log" | grep -qF "$expected" \
    || { cat "$work/refused.log"; fail "configure does not say: $expected"; }
  rm -rf "$work/refused"
}
refused "$work/no-such.so" "no such file"
refused "$source/README.md" "is not a shared library"
refused "$work/libevmdsk54x-32.so" "is not a 64-bit library (Class: ELF32)"
refused "$linux/stand-in-drivers/stand_in_partial_driver/libstand_in_partial_driver.so" \
  "does not export evmdsk54x_hpi_write, evmdsk54x_hpi_write_single"

echo "-- Linux: a runtime package's libevmdsk54x.so.1 in /usr/local/lib, and hostload's advice followed"
if [[ $(id -u) == 0 ]] && unshare -m true 2>/dev/null; then
  # A vendor's library with the soname of its runtime package: ldconfig makes
  # libevmdsk54x.so.1 for it, and no libevmdsk54x.so.
  mkdir -p "$work/runtime"
  gcc -shared -fPIC -Wl,-soname,libevmdsk54x.so.1 -I"$source/tests/stand_in" \
    -DSTAND_IN_EXPORT='__attribute__((visibility("default")))' -DSTAND_IN_CALL= \
    "$source/tests/stand_in/stand_in_driver.c" "$source/tests/stand_in/stand_in_host_posix.c" \
    -o "$work/runtime/libevmdsk54x.so.1.0"
  unshare -m bash -euo pipefail -c '
    work=$1 hostload=$2 text=$3
    mount --make-rprivate /
    cp -a /etc "$work/etc" && mount --bind "$work/etc" /etc
    mkdir "$work/usr-local-lib" && mount --bind "$work/usr-local-lib" /usr/local/lib
    cp "$work/runtime/libevmdsk54x.so.1.0" /usr/local/lib/ && ldconfig
    cd /
    unset HOSTLOAD_DRIVER LD_LIBRARY_PATH
    status=0; "$hostload" "$text" >"$work/advised.txt" || status=$?
    advice=$(grep "^To use it, " "$work/advised.txt") || { cat "$work/advised.txt"; exit 1; }
    [[ $status == 255 && $advice == *"/usr/local/lib/libevmdsk54x.so.1"* ]] || { cat "$work/advised.txt"; exit 1; }
    setting=${advice#*(}; setting=${setting%%)*}
    link=${advice##*cache: }
    for command in "$setting" "$link"; do
      sh -c "$command && exec \"\$0\" \"\$1\"" "$hostload" "$text" >"$work/followed.txt" \
        || { cat "$work/advised.txt" "$work/followed.txt"; echo "followed as it stands, it finds no driver: $command"; exit 1; }
    done
  ' _ "$work" "$linux/bin/hostload" "$text" || fail "hostload's advice for a driver under a versioned name in /usr/local/lib does not find it"
else
  echo "(skipped: needs root and a mount namespace, to change /usr/local/lib and the loader's cache apart from this machine's)"
fi

echo "-- Linux: no current directory in any search, no runtime from the driver"
while IFS= read -r -d '' program; do
  runpath=$(readelf -d "$program" 2>/dev/null | sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]/\2/p')
  [[ -z $runpath ]] && continue
  [[ $(basename "$program") != hostload ]] || fail "hostload has a RUNPATH: $runpath"
  IFS=: read -r -a entries <<<"$runpath:"
  for entry in "${entries[@]}"; do
    [[ -n $entry && $entry != . ]] || fail "$program searches the current directory: RUNPATH [$runpath]"
  done
done < <(find "$linux/bin" "$linux/simulated-board" "$linux/stand-in-drivers" -type f -perm -u+x -print0)
# Weak references (w) are the runtime's own transaction-memory hooks, which nothing needs.
[[ $(nm -D --undefined-only "$linux/bin/hostload" | grep -v ' w ' | grep -c ' _Z') == 0 ]] \
  || fail "hostload leaves C++ runtime symbols for a library to provide"
[[ $(nm -D --defined-only "$linux/simulated-board/libevmdsk54x.so" | grep -vc ' evmdsk54x_') == 0 ]] \
  || fail "the simulated board exports more than the nine functions and the line that says what it is"

echo "-- Windows: the zips' hostload.exe under Wine"
for build in "$mingw" "$mingw32"; do
  cpack --config "$build/CPackConfig.cmake" -B "$work/zips" >/dev/null
done
unzip -q "$work"/zips/dsk-boot-tools-*-win32.zip -d "$work/win32"
unzip -q "$work"/zips/dsk-boot-tools-*-win64.zip -d "$work/win64"
exe32=$(echo "$work"/win32/*/bin/hostload.exe)
exe64=$(echo "$work"/win64/*/bin/hostload.exe)
prefix32=WINEPREFIX=$mingw32/wineprefix
prefix64=WINEPREFIX=$mingw/wineprefix
for board in evmdsk54x.dll stdcall/evmdsk54x.dll stdcall-decorated/evmdsk54x.dll; do
  load Z: "$prefix32" HOSTLOAD_DRIVER="Z:$mingw32/simulated-board/$board" -- /usr/lib/wine/wine "$exe32"
done
cp "$mingw32/simulated-board/stdcall/evmdsk54x.dll" "$(dirname "$exe32")/"
load Z: "$prefix32" -- /usr/lib/wine/wine "$exe32"
env -u HOSTLOAD_DRIVER "$prefix32" /usr/lib/wine/wine "$exe32" --version | tr -d '\r' \
  | grep -q "evmdsk54x.dll, beside hostload.exe$says$" || fail "--version does not name the DLL beside hostload.exe"
rm "$(dirname "$exe32")/evmdsk54x.dll"
load Z: "$prefix64" HOSTLOAD_DRIVER="Z:$mingw/simulated-board/evmdsk54x.dll" -- /usr/lib/wine/wine64 "$exe64"

version=$(sed -n 's/^dsk-boot-tools (\([^)]*\)).*/\1/p;q' "$source/cmake/debian/changelog")
other_size() {
  local output=$1 expected=$2
  grep -qx "$expected" <<<"$(tr -d '\r' <<<"$output")" || { echo "$output"; fail "no word on the DLL's word size"; }
}
other_size "$(env "$prefix64" HOSTLOAD_DRIVER="Z:$mingw32/simulated-board/evmdsk54x.dll" /usr/lib/wine/wine64 "$exe64" "Z:$text" || true)" \
  "If it is a 32-bit DLL, use the hostload.exe of dsk-boot-tools-$version-win32.zip with it: this one is 64-bit."
other_size "$(env "$prefix32" HOSTLOAD_DRIVER="Z:$mingw/simulated-board/evmdsk54x.dll" /usr/lib/wine/wine "$exe32" "Z:$text" || true)" \
  "If it is a 64-bit DLL, use the hostload.exe of dsk-boot-tools-$version-win64.zip with it: this one is 32-bit."

echo "driver check: hostload loads the example image through HOSTLOAD_DRIVER, a built-in path, LD_LIBRARY_PATH and its advice for a copy in /usr/local/lib; the 32-bit hostload.exe through three builds of the board, the 64-bit one through its own"
