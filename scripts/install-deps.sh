#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Works as root; uses sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev libfmt-dev libcli11-dev libsimdjson-dev libsodium-dev libstb-dev
  libcurl4-openssl-dev libcpp-httplib-dev
  fonts-dejavu-core
  libsdl2-dev libimgui-dev libgl-dev libgl1-mesa-dri xvfb xauth
  clang libclang-rt-14-dev
  libboost-dev libsqlite3-dev libpq-dev postgresql wrk curl
)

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
