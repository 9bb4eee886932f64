#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game in a window. With no display the game
# says so (exit code 2) and the headless demo runs instead. A player with a signed-in account
# (sign-in.conf in the data folder, or --sign-in) gets the save server started beside the game.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the game is built (the server too, when one is started); JOBS sets the build's job count.
bash scripts/install-deps.sh player
jobs="${JOBS:-$(nproc)}"
cmake --preset play >/dev/null
cmake --build --preset play -j "$jobs" --target aquarium
build_server() { cmake --build --preset play -j "$jobs" --target aquarium-server; }
local_server_prepare=build_server
source scripts/local-server.sh
trap stop_local_server EXIT
start_local_server ./build/play/server/aquarium-server "$@" || true
rc=0
./build/play/app/aquarium "$@" || rc=$?
if [ "$rc" -eq 2 ]; then
  echo "Running the headless demo instead."
  rc=0
  # The window's own flags mean nothing to the headless game, which refuses them.
  headless_args=()
  skip=0
  for a in "$@"; do
    if [ "$skip" -eq 1 ]; then skip=0; continue; fi
    case "$a" in
      --no-vsync | --stats | --tutorial | --script=* | --automation-port=*) ;;
      --script | --automation-port) skip=1 ;;
      *) headless_args+=("$a") ;;
    esac
  done
  ./build/play/app/aquarium --headless "${headless_args[@]}" || rc=$?
fi
exit "$rc"
