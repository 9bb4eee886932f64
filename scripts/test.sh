#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
# - the optimised build with g++ (warning-clean under it), the whole suite;
# - the whole suite again built by clang with AddressSanitizer and UndefinedBehaviorSanitizer
#   (warning-clean under clang too);
# - the engine's and the school's tests built without SSE2, where the physics runs the scalar
#   twins of its four-wide kernels;
# - a short run of each fuzz target.
# Two full builds and two small ones keep the run well inside CI's time on a 2-core machine.
# The `asan` preset (g++ with the same sanitizers) is there for developers; CI uses clang's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh developer
jobs="${JOBS:-$(nproc)}"
for preset in default clang-asan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== scalar"
cmake --preset scalar >/dev/null
scalar_tests=(test_platform test_platform_physics test_aquarium)
cmake --build --preset scalar -j "$jobs" --target "${scalar_tests[@]}"
build/scalar/tests/platform/test_platform
build/scalar/tests/platform/test_platform_physics
build/scalar/tests/aquarium/test_aquarium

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
