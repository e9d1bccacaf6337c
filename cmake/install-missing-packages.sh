#!/bin/sh
# Installs, from Debian's packages, what building the tools needs and this
# machine lacks: CMake, make, a C++ compiler and xxHash's header. The
# README's commands run it first; with everything there it does nothing.
#
# GoogleTest is not installed here: without it the programs are built and
# the tests left out, and the test command then fails, naming the packages
# that bring the tests, rather than install them unasked.
set -eu

missing=
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v make >/dev/null 2>&1 || missing="$missing make"
command -v "${CXX:-c++}" >/dev/null 2>&1 || missing="$missing g++"
[ -e /usr/include/xxhash.h ] || [ -e /usr/local/include/xxhash.h ] || missing="$missing libxxhash-dev"
[ -n "$missing" ] || exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "the build needs$missing (Debian's names), which this machine lacks and cannot install with apt-get: install them, then run the command again" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  as_root=
elif command -v sudo >/dev/null 2>&1; then
  as_root=sudo
else
  echo "the build needs$missing, which only root can install, and there is no sudo: as root, apt-get install$missing" >&2
  exit 1
fi
echo "installing$missing, which the build needs"
# A fresh machine may have no package lists yet.
$as_root apt-get update
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
