#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised build first, then the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for preset in default asan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# The save-file reader's fuzz target (libFuzzer needs clang), a short run with the sanitizers;
# the target's source says how to run it for longer.
echo "== fuzz"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAQ_SANITIZE=ON -DAQ_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_save_reader
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
build/fuzz/tests/records/fuzz_save_reader -max_total_time=10 -rss_limit_mb=512 -malloc_limit_mb=256 \
  "$corpus" tests/records/corpus
