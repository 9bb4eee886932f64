#!/usr/bin/env bash
# Plays the windowed game through its automation port and takes a picture of every screen:
# docs/screens/*.png and the page docs/screens.md that shows them. A tool for people who want
# to see the game without building it; run it again after the look of a screen changes.
#   bash scripts/screens.sh [BUILD_DIR]     (default build/default; needs xvfb-run and python3)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
game="$build/app/aquarium"
[ -x "$game" ] || { echo "no $game: build first (cmake --build --preset default)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/install-deps.sh)" >&2; exit 1; }

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
# A phone-sized window (9:16) keeps the pictures small and readable.
printf 'i 0 Lang\ni 0 WindowFullscreen\ni 720 WindowHeight\ni 405 WindowWidth\ni 0 WindowX\ni 0 WindowY\n' \
  >"$data/settings.txt"
mkdir -p docs/screens
rm -f docs/screens/*.png

GAME="$game" DATA="$data" OUT=docs/screens PAGE=docs/screens.md python3 scripts/screens.py
