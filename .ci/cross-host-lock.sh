#!/usr/bin/env bash
# A Linux run and a Windows run (under Wine) of secdump on one boot text,
# as over a shared folder, both ways round: the first holds the text's
# lock at its prompt, the second says on standard error that it waits and
# waits, and each completes with its whole text. Wine takes a Windows lock
# as a record lock of the file, which secdump's lock on Linux sees.
#
#   .ci/cross-host-lock.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR:WINE_LOADER...
set -euo pipefail
export WINEDEBUG=-all
linux=$(realpath "$1")
shift
hosts=()
for host in "$@"; do
  hosts+=("$(realpath "${host%%:*}"):${host#*:}")
done
source=$(pwd)
work=$(mktemp -d)
trap 'exec 3>&-; kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$work"' EXIT
cd "$work"
cp "$source/examples/demo.out" prog.out
fail() { echo "cross-host lock: $*"; exit 1; }

waiting="secdump: waiting for the lock on prog.out.c, which another process holds"
prompt="Enter '2' if using COFF2, enter '1' if using COFF1...followed by 'Enter'"

# Until FILE holds a line that is TEXT (CR LF or LF), for at most a minute.
wait_for_line() {
  for _ in $(seq 600); do
    tr -d '\r' <"$1" 2>/dev/null | grep -qxF -- "$2" && return
    sleep 0.1
  done
  fail "$1 never said: $2"
}

# Runs "$@" as secdump -out prog.out, with the answer 2 at its prompt.
dump() { echo 2 | "$@" -out prog.out; }

# Each host's whole text, from a run of its own.
expected() {
  rm -f prog.out.c
  dump "$@" >/dev/null || true
  cat prog.out.c
}

# FIRST holds the lock at its prompt until its answer comes; SECOND, started
# meanwhile, must wait for it and say so, and leave its own whole text.
# Each program is given as one word of a shell command (the Windows one
# with its loader).
one_after_the_other() {
  local first=$1 second=$2 second_text=$3
  echo "== $first, then $second"
  rm -f answer first.* second.*
  echo "Section = old" >prog.out.c
  mkfifo answer
  exec 3<>answer
  $first -out prog.out <answer >first.out 2>first.err &
  local first_pid=$!
  wait_for_line first.out "$prompt"
  dump $second >second.out 2>second.err &
  local second_pid=$!
  wait_for_line second.err "$waiting"
  sleep 1
  kill -0 "$second_pid" 2>/dev/null || fail "$second did not wait for the lock"
  [[ ! -s second.out ]] || fail "$second went on without the lock: $(cat second.out)"
  echo 2 >&3
  exec 3>&-
  wait "$first_pid" || true
  wait "$second_pid" || true
  for run in first second; do
    tr -d '\r' <"$run.out" | tail -n 1 | grep -qxF "Output file is prog.out.c" \
      || fail "the $run run did not complete: $(tail -n 3 "$run.out")"
  done
  [[ $(tr -d '\r' <second.err) == "$waiting" ]] || fail "$second said on standard error: $(cat second.err)"
  cmp prog.out.c "$second_text" || fail "the text is not $second's whole text"
}

linux_secdump=$linux/bin/secdump
expected "$linux_secdump" >linux.c
for host in "${hosts[@]}"; do
  windows=${host%%:*}
  wine=${host#*:}
  name=$(basename "$windows")
  windows_secdump="$wine $windows/bin/secdump.exe"
  expected $windows_secdump >"$name.c"
  one_after_the_other "$linux_secdump" "$windows_secdump" "$name.c"
  one_after_the_other "$windows_secdump" "$linux_secdump" linux.c
done
echo "cross-host lock: each run waited for the other host's, and left its whole text"
