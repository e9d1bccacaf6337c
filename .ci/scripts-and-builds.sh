#!/usr/bin/env bash
# The README's examples for scripts and builds, run as they stand there: the
# Make rule with make, the CMake custom command in a small CMake project,
# and the batch file under Wine (the zips' README.txt must show the same
# one). Each runs once on an image whose run completes, made with the entry
# address 0x01FF (status 255 without --batch), and must pass, leaving a
# sound boot text; then once on that image cut short, and must fail,
# leaving no text that loads.
#
#   .ci/scripts-and-builds.sh BUILD_DIR WINDOWS_BUILD_DIR   run from the
#       source tree, with the programs of BUILD_DIR on the PATH and the
#       .exe files of WINDOWS_BUILD_DIR in the batch file's bin\
set -euo pipefail
build=$(realpath "$1")
windows=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
export PATH="$build/bin:$PATH" WINEDEBUG=-all

# The README's one fenced block of LANGUAGE.
example() {
  local text
  text=$(awk -v fence="\`\`\`$1" '$0 == "```" { inside = 0 } inside { print } $0 == fence { inside = 1; ++n } END { exit n != 1 }' README.md) \
    || { echo "README.md has not one \`\`\`$1 block" >&2; exit 1; }
  printf '%s\n' "$text"
}

"$build/bin/make_demo_image" "$work/completes.out" 0x01FF
size=$(stat -c %s "$work/completes.out")
head -c $((size / 2)) "$work/completes.out" >"$work/cut.out"

# Puts IMAGE in place as DIR/prog.out, newer than a text already there.
image_as() {
  cp "$1" "$2/prog.out"
  [[ ! -e $2/prog.out.c ]] || touch -d '1 minute ago' "$2/prog.out.c"
}
# The build ended with STATUS for IMAGE: 0 and a sound text in DIR when the
# image is whole; otherwise failed, leaving no text or one hostload refuses.
# Its output is in $work/log.
judge() {
  local what=$1 image=$2 status=$3 dir=$4
  bad() { cat "$work/log"; fail "$what $*"; }
  if [[ $image == completes ]]; then
    [[ $status == 0 ]] || bad "on an image whose run completes failed with status $status"
    hostload --check "$dir/prog.out.c" >/dev/null || bad "left a boot text that is not sound"
  else
    [[ $status != 0 ]] || bad "passed on an image cut short"
    [[ ! -e $dir/prog.out.c ]] || ! hostload --check "$dir/prog.out.c" >/dev/null \
      || bad "failed and left a boot text that loads"
  fi
  echo "  $what on the image that $([[ $image == completes ]] && echo completes || echo is cut short): status $status"
}

echo "-- the Make rule, with make"
mkdir "$work/make"
example make >"$work/make/Makefile"
for image in completes cut; do
  image_as "$work/$image.out" "$work/make"
  status=0
  make -C "$work/make" >"$work/log" 2>&1 || status=$?
  judge make $image $status "$work/make"
done

echo "-- the CMake custom command, in a small CMake project"
mkdir "$work/cmake"
{ printf 'cmake_minimum_required(VERSION 3.25)\nproject(firmware NONE)\n'; example cmake; } >"$work/cmake/CMakeLists.txt"
cmake -S "$work/cmake" -B "$work/cmake/build" >"$work/log" 2>&1 || { cat "$work/log"; fail "the CMake project does not configure"; }
for image in completes cut; do
  image_as "$work/$image.out" "$work/cmake/build"
  status=0
  cmake --build "$work/cmake/build" >"$work/log" 2>&1 || status=$?
  judge "cmake --build" $image $status "$work/cmake/build"
done

echo "-- the batch file, under Wine (wine cmd /c), loading onto the simulated board"
batch=$(example bat)
[[ $(<cmake/windows/README.txt) == *"$(sed 's/^/    /' <<<"$batch")"* ]] \
  || fail "the zips' README.txt does not show the README's batch file"
folder=$work/windows
mkdir -p "$folder/bin"
cp "$windows/bin/secdump.exe" "$windows/bin/hostload.exe" "$folder/bin/"
sed 's/$/\r/' <<<"$batch" >"$folder/load.bat"
for image in completes cut; do
  image_as "$work/$image.out" "$folder"
  rm -f "$folder/dsp.mem"
  status=0
  (cd "$folder" && HOSTLOAD_DRIVER="Z:${windows//\//\\}\\simulated-board\\evmdsk54x.dll" EVMDSK54X_MEMORY=dsp.mem \
     "$windows/wine-in-build-tree" cmd /c load.bat >"$work/log" 2>&1) || status=$?
  judge "the batch file" $image $status "$folder"
  if [[ $image == completes ]]; then
    [[ $(od -A n -t x2 -j 0xFE -N 2 "$folder/dsp.mem" | tr -d ' ') == 0500 ]] || { cat "$work/log"; fail "the batch file did not load"; }
  else
    [[ ! -e $folder/dsp.mem ]] || fail "the batch file went on to load after secdump failed"
  fi
done
echo "scripts and builds: the README's Make rule, CMake custom command and batch file pass on a run that completes and fail on one that does not, leaving no text that loads"
