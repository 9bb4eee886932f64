#!/usr/bin/env bash
# Builds the optimised preset and runs the benchmarks (not part of the test run): the
# aquarium's (school, crowd, ray casts), the frame's, persistence's and the engine's (creating
# and destroying a scene's objects). A first argument naming one of them (aquarium, frame,
# persistence, engine) runs only that one; further arguments go to every benchmark run, e.g.
# scripts/bench.sh aquarium --benchmark_filter=School.
set -euo pipefail
cd "$(dirname "$0")/.."
benches=(aquarium frame persistence engine)
if [ $# -gt 0 ]; then
  case "$1" in
  aquarium | frame | persistence | engine)
    benches=("$1")
    shift
    ;;
  esac
fi
bash scripts/install-deps.sh developer
cmake --preset default >/dev/null
targets=()
for b in "${benches[@]}"; do targets+=("bench_$b"); done
cmake --build --preset default --target "${targets[@]}" -j "$(nproc)"
for b in "${benches[@]}"; do
  taskset -c 0 "./build/default/bench/bench_$b" --benchmark_counters_tabular=true "$@"
done
