#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised build first, then the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then once more
# built without SSE2, where the physics runs the scalar twins of its four-wide kernels.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for preset in default asan scalar; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
