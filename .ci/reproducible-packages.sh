#!/usr/bin/env bash
# The same commit, built in two checkouts at different paths, gives
# byte-identical packages: the .deb and the zips of both Windows hosts.
# Both builds are made as on a machine without GoogleTest, which the
# configure must report while it builds the programs all the same.
#
#   .ci/reproducible-packages.sh [JOBS]
set -euo pipefail
jobs=${1:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trees=("$work/a" "$work/b/a/much/longer/path/to/another-checkout")

for tree in "${trees[@]}"; do
  mkdir -p "$tree"
  git archive HEAD | tar -x -C "$tree"
  for preset in default mingw mingw32; do
    (
      cd "$tree"
      cmake --preset "$preset" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DDSK_GTEST_SOURCE_DIR=/nonexistent \
        >"$work/configure.log" 2>&1
      grep -q "GoogleTest was not found: the tests are left out" "$work/configure.log" \
        || { echo "$preset: configure does not say that the tests are left out"; exit 1; }
      cmake --build --preset "$preset" -j "$jobs" >/dev/null
      build=build
      [[ $preset == default ]] || build=build-$preset
      # As the README packs: from the source tree, into the build directory.
      cpack --config "$build/CPackConfig.cmake" >/dev/null
    )
  done
done

count=0
names=""
for package in "${trees[0]}"/build/*.deb "${trees[0]}"/build-mingw/*.zip "${trees[0]}"/build-mingw32/*.zip; do
  [[ -f $package ]] || continue
  cmp "$package" "${trees[1]}/${package#"${trees[0]}"/}" \
    || { echo "$(basename "$package") differs between the two checkouts"; exit 1; }
  count=$((count + 1))
  names+="$(basename "$package") "
done
[[ $count == 3 ]] || { echo "expected a .deb and two zips, found $count packages"; exit 1; }
echo "reproducible packages: ${names}are byte for byte the same from both checkouts"
