#!/usr/bin/env bash
# Checks the packages a build makes, as a user meets them. Run from the
# source tree.
#
#   .ci/package-check.sh deb BUILD_DIR   the .deb passes lintian; it and
#       `cmake --install` each give programs that run the chain on the
#       simulated board they carry in its private directory, named by
#       HOSTLOAD_DRIVER; without it hostload refuses to load, says where
#       the simulated board is, and --version still exits 0; the line of
#       examples/README.examples runs as written on the example image
#       beside it (in the temporary root: its /usr is the root's)
#   .ci/package-check.sh zip BUILD_DIR   the Windows zip has the programs in
#       bin/, the manual as text and the other docs in doc/, the example
#       image in examples/, README.txt and LICENSE.txt at its root, every
#       text in CR LF, and the simulated board, with its note, only in
#       simulated-board/; README.txt names the folder the zip unpacks into,
#       every path the two notes name is in the zip, and README.txt's line
#       runs as written under Wine from the unpacked folder
#
# Either way the package is made as the README makes it, with cpack from
# the source tree, and must be left in BUILD_DIR with CPack's staging
# (_CPack_Packages/), and nothing in the source tree.
set -euo pipefail
kind=$1
build=$(realpath "$2")
source=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

before=$(ls -A "$source")
made=$(cpack --config "$build/CPackConfig.cmake" | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
[[ $(ls -A "$source") == "$before" ]] || fail "cpack left files in the source tree: $(comm -13 <(echo "$before") <(ls -A "$source") | tr '\n' ' ')"
[[ $(dirname "$made") == "$build" && -f $made ]] || fail "cpack made '$made', not a package in $build"
[[ -d $build/_CPack_Packages ]] || fail "CPack's staging is not in $build"
where="it and CPack's staging are left in the build directory"

if [[ $kind == zip ]]; then
  zip=$made
  # sed reads the listing to its end: head would leave unzip to die of SIGPIPE, which pipefail reports.
  folder=$(unzip -Z1 "$zip" | sed -n "1s|/.*||p")
  [[ $(unzip -Z1 "$zip" | grep -vc "^$folder/") == 0 ]] || fail "$(basename "$zip") does not unpack into one folder"
  listing=$(unzip -Z1 "$zip" | sed 's|^[^/]*/||')
  for file in bin/secdump.exe bin/hostload.exe simulated-board/evmdsk54x.dll simulated-board/README.txt README.txt \
              LICENSE.txt doc/secdump.txt doc/hostload.txt doc/README.md doc/boot-text-format.md doc/design.md \
              doc/simulated-board.md examples/demo.out; do
    grep -qx "$file" <<<"$listing" || fail "$(basename "$zip") lacks $file"
  done
  if grep -q '^bin/.*\.dll$' <<<"$listing"; then
    fail "$(basename "$zip") has a DLL in bin/, where hostload.exe looks for the driver first"
  fi
  unzip -q "$zip" -d "$work/unzipped"
  unpacked=$work/unzipped/$folder
  cmp "$unpacked/examples/demo.out" "$source/examples/demo.out"
  for text in "$unpacked"/README.txt "$unpacked"/LICENSE.txt "$unpacked"/simulated-board/README.txt "$unpacked"/doc/*; do
    [[ $(grep -c $'\r$' "$text") == $(wc -l <"$text") ]] || fail "$text is not CR LF throughout"
  done
  for page in secdump hostload; do
    manual=$unpacked/doc/$page.txt
    LC_ALL=C grep -q $'[^\r -~]' "$manual" && fail "$manual holds more than printable ASCII (overstrikes, escapes)"
    grep -q $'^NAME\r$' "$manual" && grep -qE "^       $page +- " "$manual" || fail "$manual is not the man page of $page"
  done

  readme=$unpacked/README.txt
  grep -qF "unpacks into the folder $folder\\" "$readme" || fail "README.txt does not name the folder $folder"
  for page in secdump hostload; do
    grep -qF "doc\\$page.txt" "$readme" || fail "README.txt does not name doc\\$page.txt"
  done
  # README.txt's line, typed at a Command Prompt in the unpacked folder: as a
  # batch file, which cmd runs line for line as typed; under the build's own
  # Wine, in its prefix.
  line=$({ grep '^    cmd /c "' "$readme" || true; } | tr -d '\r' | sed 's/^    //')
  [[ $(wc -l <<<"$line") == 1 && -n $line ]] || fail "README.txt has not one line that runs the chain"
  printf '%s\r\n' "$line" >"$work/try-it.bat"
  status=0
  (cd "$unpacked" && env -u HOSTLOAD_DRIVER -u EVMDSK54X_MEMORY WINEDEBUG=-all WINEPREFIX="$build/wineprefix" \
     "$build/wine-in-build-tree" cmd.exe /q /c "Z:${work//\//\\}\\try-it.bat" >"$work/try-it.txt" 2>&1) || status=$?
  [[ $status == 0 ]] || { cat "$work/try-it.txt"; fail "README.txt's line ended with status $status"; }
  grep -q 'Closing DSK communication channel' "$work/try-it.txt" || { cat "$work/try-it.txt"; fail "README.txt's line did not load"; }
  [[ $(od -A n -t x2 -j 0xFE -N 2 "$unpacked/dsp.mem" | tr -d ' ') == 0500 ]] || fail "README.txt's line left no entry word in dsp.mem"
  # Every path the notes name (both give them from the unpacked folder), once
  # the line has made the boot text it names.
  for note in README.txt simulated-board/README.txt; do
    while read -r path; do
      [[ -e $unpacked/${path//\\//} ]] || fail "$note names $path, which the zip does not hold"
    done < <(grep -oE '\b(bin|doc|examples|simulated-board)\b(\\[A-Za-z0-9._-]+)*' "$unpacked/$note" | sed 's/\.$//' | sort -u)
  done

  echo "package check: $(basename "$zip") unpacks into $folder, named by its README.txt, whose line loads its example image onto its simulated board; the manual is in doc/ as text, every text in CR LF, the simulated board apart from the programs; $where"
  exit 0
fi

deb=$made
lintian --fail-on error,warning "$deb"
dpkg-deb -x "$deb" "$work/root"
cmake --install "$build" --prefix "$work/installed" >/dev/null

for prefix in "$work/root/usr" "$work/installed"; do
  test -f "$prefix/share/man/man1/secdump.1.gz" -a -f "$prefix/share/man/man1/hostload.1.gz"
  # Nothing in a directory that the dynamic loader searches for system libraries.
  if compgen -G "$prefix/lib/libevmdsk54x*" >/dev/null || compgen -G "$prefix/lib/*-linux-gnu/libevmdsk54x*" >/dev/null; then
    fail "the simulated board is installed where a real driver would be looked for"
  fi
  simulated=$(ls "$prefix"/lib/*/dsk-boot-tools/libevmdsk54x.so "$prefix"/lib/dsk-boot-tools/libevmdsk54x.so 2>/dev/null || true)
  if readelf -d "$prefix/bin/hostload" | grep -q 'R\(UN\)\?PATH'; then
    fail "the installed hostload has a RUNPATH"
  fi

  # The line of README.examples, with this prefix for /usr, as the note says
  # for another prefix; its temporary directory under $work.
  examples=$prefix/share/doc/dsk-boot-tools/examples
  cmp "$examples/demo.out" "$source/examples/demo.out"
  line=$({ grep '^  cd ' "$examples/README.examples" || true; } | sed 's/^  //')
  [[ $(wc -l <<<"$line") == 1 && -n $line ]] || fail "README.examples has not one line that runs the chain"
  mkdir -p "$work/tmp"
  shown=$(cd / && env -u HOSTLOAD_DRIVER -u LD_LIBRARY_PATH -u EVMDSK54X_MEMORY TMPDIR="$work/tmp" PATH="$prefix/bin:$PATH" \
            bash -c "${line//\/usr\//$prefix/}" 2>&1) \
    || { echo "$shown"; fail "README.examples' line failed in $prefix"; }
  grep -qx '0000fe 0500' <<<"$shown" || { echo "$shown"; fail "README.examples' line did not show the entry word"; }
  rm -rf "$work/tmp"

  cp "$source/examples/demo.out" "$work/demo.out"
  rm -f "$work/dsp.mem"
  echo 2 | "$prefix/bin/secdump" -out "$work/demo.out" >/dev/null || true # exits with the entry address

  # No driver: the first board step fails, naming the simulated board; nothing is written.
  status=0
  (cd / && env -u HOSTLOAD_DRIVER -u LD_LIBRARY_PATH EVMDSK54X_MEMORY="$work/dsp.mem" "$prefix/bin/hostload" "$work/demo.out.c" >"$work/refused.txt") || status=$?
  [[ $status == 255 && ! -e $work/dsp.mem ]] || { cat "$work/refused.txt"; fail "hostload without a driver: status $status"; }
  grep -q '^\*\*   Initializing DSK communication channel!! Error:$' "$work/refused.txt"
  grep -q '^no driver library for the board was found' "$work/refused.txt"
  grep -qx "For a run without a board, name the simulated board: export HOSTLOAD_DRIVER=$simulated" "$work/refused.txt" \
    || { cat "$work/refused.txt"; fail "the refusal does not name the simulated board $simulated"; }
  (cd / && env -u HOSTLOAD_DRIVER -u LD_LIBRARY_PATH "$prefix/bin/hostload" --version >"$work/version.txt")
  grep -q '^driver library: none found' "$work/version.txt"
done
echo "package check: $(basename "$deb") passes lintian; it and cmake --install both give working programs, a hostload that refuses to load without a driver, and the example image whose README.examples line loads it; $where"
