#!/usr/bin/env bash
# Builds the optimised preset and runs the aquarium benchmarks (not part of the test run).
# Extra arguments go to every benchmark, e.g. --benchmark_filter=School.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target bench_aquarium bench_frame bench_persistence -j "$(nproc)"
taskset -c 0 ./build/default/bench/bench_aquarium --benchmark_counters_tabular=true "$@"
taskset -c 0 ./build/default/bench/bench_frame --benchmark_counters_tabular=true "$@"
taskset -c 0 ./build/default/bench/bench_persistence --benchmark_counters_tabular=true "$@"
