#!/usr/bin/env bash
# Builds the fuzz targets with clang, seeds them from the project's own
# images and boot texts, and runs each for the given number of seconds: the
# section walk, the boot text load, the round trip from image to memory,
# and the vector paths against the portable ones.
# Exits nonzero on the first crash, hang, sanitizer report or memory blow-up;
# the input that caused it is kept in fuzz/findings/.
#
#   fuzz/run-campaign.sh [SECONDS_PER_TARGET] [BUILD_DIR]
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/.."
build=${2:-build-fuzz}

CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDSK_FUZZ=ON -DDSK_SANITIZE=ON -DDSK_WARNINGS_AS_ERRORS=ON -DDSK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/walk" "$work/text" "$work/round-trip" "$work/vector" fuzz/findings
"$build/bin/make_fuzz_seeds" "$work/walk" "$work/vector"
cp examples/demo.out "$work/walk/coff2-demo.out"
for image in "$work"/walk/*.out; do
  name=$(basename "$image")
  answer=2
  [[ $name == coff1-* ]] && answer=1
  cp "$image" "$work/seed.out"
  # secdump exits with the entry address; only the boot text matters here.
  (cd "$work" && echo "$answer" | "$OLDPWD/$build/bin/secdump" -out seed.out >/dev/null) || true
  cp "$work/seed.out.c" "$work/text/$name.c"
  cp "$image" "$work/round-trip/"
done

run() {
  local target=$1 corpus=$2 status=0
  echo "== $target for ${seconds}s"
  ASAN_OPTIONS=abort_on_error=1 "$build/bin/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=fuzz/findings/ "$corpus" \
    >"$work/$target.log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$work/$target.log" || true
  if (( status != 0 )); then
    tail -n 60 "$work/$target.log"
    echo "$target failed; the input is in fuzz/findings/"
  fi
  return "$status"
}
run fuzz_section_walk "$work/walk"
run fuzz_boot_text_load "$work/text"
run fuzz_round_trip "$work/round-trip"
run fuzz_vector_paths "$work/vector"
