#!/usr/bin/env bash
# Builds the form parser's fuzz target with clang's libFuzzer (and ASan/UBSan) and runs it for
# a bounded time from the checked-in corpus. Usage: fuzz-form.sh OUT_DIR [SECONDS]
# Exits 77 (skipped) when clang is not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: fuzz-form.sh OUT_DIR [SECONDS]}
seconds=${2:-20}

cxx=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$cxx" ]; then
  echo "SKIPPED: clang++ not found; the fuzz target needs libFuzzer"
  exit 77
fi

mkdir -p "$out/corpus"
sources=("$root/server/form.cpp" "$root/tests/server/form_fuzz.cpp")
bin="$out/form_fuzz"
if [ ! -x "$bin" ] || [ -n "$(find "${sources[@]}" "$root/server/form.h" -newer "$bin")" ]; then
  "$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I "$root" "${sources[@]}" -o "$bin"
fi
# libFuzzer reports a crash with 77 by default, which CTest would read as "skipped".
"$bin" -max_total_time="$seconds" -timeout=5 -error_exitcode=1 -artifact_prefix="$out/" -print_final_stats=1 "$out/corpus" "$root/tests/server/corpus/form"
