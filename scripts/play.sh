#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in a window. With no display the game
# says so (exit code 2) and the headless demo runs instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j 6
rc=0
./build/default/app/aquarium "$@" || rc=$?
if [ "$rc" -eq 2 ]; then
  echo "Running the headless demo instead."
  exec ./build/default/app/aquarium --headless
fi
exit "$rc"
