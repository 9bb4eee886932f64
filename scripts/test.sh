#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised build first, then the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then built by clang
# (the build must stay warning-clean under both compilers), then built without SSE2 (the
# physics runs the scalar twins of its four-wide kernels), and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for preset in default asan clang scalar; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# Each fuzz target (libFuzzer needs clang) for seconds, not hours, under the sanitizers: new
# inputs go to scratch folders, the seed corpora in the tree stay as they are. The targets'
# sources say how to run them for longer.
echo "== fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzz_save_reader settings_fuzz
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/save" "$scratch/settings"
build/fuzz/tests/records/fuzz_save_reader -max_total_time=10 -rss_limit_mb=512 -malloc_limit_mb=256 \
  "$scratch/save" tests/records/corpus
build/fuzz/tests/platform/settings_fuzz -max_total_time="${AQ_FUZZ_SECONDS:-20}" -timeout=10 \
  "$scratch/settings" tests/platform/settings_corpus
