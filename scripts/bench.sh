#!/usr/bin/env bash
# Builds the optimised preset and runs the aquarium benchmarks (not part of the test run).
# Extra arguments go to the benchmark, e.g. --benchmark_filter=School; BENCH=bench_persistence
# runs the save benchmarks instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
bench=${BENCH:-bench_aquarium}
cmake --build --preset default --target "$bench" -j "$(nproc)"
exec taskset -c 0 "./build/default/bench/$bench" --benchmark_counters_tabular=true "$@"
