#!/usr/bin/env bash
# Installs the Debian packages a build needs, only those that are missing.
#
#   install-deps.sh [player|developer]
#
# `player` (the default): what building and running the game and the save server need.
# `developer`: that, and the test path's tools (GoogleTest, clang and its sanitizer runtime,
# Xvfb, the PostgreSQL server, the load generator, the metainfo validator).
# Works as root; uses sudo otherwise.
set -euo pipefail

mode="${1:-player}"

packages=(
  build-essential cmake ninja-build pkg-config
  libglm-dev libfmt-dev libcli11-dev libsimdjson-dev libsodium-dev libstb-dev
  libcurl4-openssl-dev
  fonts-dejavu-core fontconfig libfontconfig-dev
  libsdl2-dev libimgui-dev libgl-dev libgl1-mesa-dri
  libboost-dev libsqlite3-dev libpq-dev curl
)
case "$mode" in
player) ;;
developer)
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
    xvfb xauth clang libclang-rt-14-dev
    postgresql wrk appstream dpkg-dev file
  )
  ;;
*)
  echo "usage: install-deps.sh [player|developer]" >&2
  exit 2
  ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "error: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
