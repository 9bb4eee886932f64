#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised build first, then the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then built by clang
# (the build must stay warning-clean under both compilers), and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for preset in default asan clang; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# Seconds, not hours: new inputs go to a scratch folder, the seeds in the tree stay as they are.
echo "== fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
./build/fuzz/tests/platform/settings_fuzz -max_total_time="${AQ_FUZZ_SECONDS:-30}" -timeout=10 \
  -print_final_stats=1 "$scratch" tests/platform/settings_corpus
