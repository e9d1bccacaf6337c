#!/usr/bin/env bash
# The README's two commands, as they stand there, on a fresh machine of the
# project's kind: a Debian 12 root made with mmdebstrap that holds cmake,
# g++, make, git and GoogleTest and nothing more (no xxHash header), with a
# clone of the commit under test, so that no file left uncommitted can
# help. Both commands run there as root with chroot, each in a mount
# namespace of its own, whose mounts end with it. Then GoogleTest is
# removed from the root: in a build made anew the test command must fail,
# naming what to install, rather than pass with no test; and once that is
# installed, pass in the same build.
#
#   .ci/fresh-root-check.sh [JOBS]   run from the source tree; JOBS stands
#       for the commands' bare `-j`, as in .ci/run's copies of them. The
#       root is made in build-fresh-root.*/ and removed at the end.
set -euo pipefail
jobs=${1:-$(nproc)}
source=$(pwd)
commit=$(git rev-parse HEAD)
# In the build tree, apart from any other run's.
work=$(mktemp -d "$source/build-fresh-root.XXXXXX")
# Never into a mount that outlived the run.
trap 'rm -rf --one-file-system "$work"' EXIT
root=$work/root
log=$work/log
clone=/root/dsk-boot-tools # in the root
fail() { echo "$*"; exit 1; }

# The one line of the commit's README that matches PATTERN, with JOBS for
# its bare -j.
readme_command() {
  local lines
  lines=$(git show "$commit:README.md" | grep -E -- "$1" || true)
  [[ $(wc -l <<<"$lines") == 1 && -n $lines ]] || { echo "README.md has not one line that matches $1" >&2; exit 1; }
  echo "${lines//build -j /build -j $jobs }"
}
first=$(readme_command '^sh .*\| build/bin/secdump -out build/demo\.out')
tests=$(readme_command '^sh .*&& ctest --test-dir build ')

# The shell command COMMAND run as root in the clone, with no more of this
# machine's environment than a login there would have. The root is a mount
# of its own, as a machine's is, so that the tests can make mount
# namespaces of their own in it.
in_root() {
  unshare --mount --propagation private -- /bin/sh -c \
    'mount --bind "$0" "$0" && mount -t proc proc "$0/proc" && mount --bind /dev/pts "$0/dev/pts" &&
     exec chroot "$0" /usr/bin/env -i HOME=/root USER=root LOGNAME=root \
       PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/sh -c "cd $1 && $2"' \
    "$root" "$clone" "$1"
}
step() { echo "-- $1"; SECONDS=0; }
took() { echo "   ($SECONDS s)"; }

started=$(date +%s)
# The one install before the proof: the tool that makes the root.
if ! dpkg -s mmdebstrap >/dev/null 2>&1; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mmdebstrap
fi

step "a Debian 12 root with cmake, g++, make, git and GoogleTest (mmdebstrap, variant important)"
mmdebstrap --variant=important --include=cmake,g++,make,git,googletest,libgtest-dev bookworm "$root" >"$log" 2>&1 \
  || { cat "$log"; fail "mmdebstrap could not make the root"; }
compgen -G "$root/usr/lib/*/libgtest_main.a" >/dev/null || fail "the root has no GoogleTest"
[[ ! -e $root/usr/include/xxhash.h ]] || fail "the root has xxHash's header already"
git clone --quiet --no-checkout "$source" "$root$clone"
git -C "$root$clone" checkout --quiet --detach "$commit"
took

step "the README's first command, as root in the root: $first"
in_root "$first" || fail "the README's first command failed in a fresh root"
[[ $(od -A n -t x2 -j 0xFE -N 2 "$root$clone/build/dsp.mem" | tr -d ' ') == 0500 ]] \
  || fail "the README's first command left no entry word in dsp.mem"
took

step "the README's test command, as root in the root: $tests"
in_root "$tests" || fail "the README's test command failed in a fresh root"
took

step "without GoogleTest, in a build made anew, the test command fails, naming what to install"
in_root "apt-get purge -y -q googletest libgtest-dev >/dev/null && rm -rf build"
status=0
in_root "$tests" >"$log" 2>&1 || status=$?
grep -q "so no test was built: install Debian's googletest and libgtest-dev" "$log" && ! grep -q 'tests passed' "$log" \
  && [[ $status != 0 ]] || { tail -n 20 "$log"; fail "without GoogleTest the test command ended with status $status"; }
grep "no test was built" "$log"
took

step "GoogleTest installed as that says: the same command in the same build runs the tests"
in_root "apt-get install -y -q --no-install-recommends googletest libgtest-dev >/dev/null && $tests" >"$log" 2>&1 \
  || { tail -n 20 "$log"; fail "once GoogleTest was installed, the test command failed"; }
grep 'tests passed' "$log"
took
echo "fresh root: the README's two commands pass as they stand, as root, on Debian 12 with cmake, g++, make, git and GoogleTest; without GoogleTest the test command fails, naming what to install ($(($(date +%s) - started)) s in all)"
