#!/usr/bin/env bash
# Installs the Debian 12 packages the game (and with --tests, its tests) needs,
# skipping those already present.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config
          libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libgtk-3-dev libcurl4-openssl-dev
          libfontconfig-dev fonts-ipafont-gothic
          libmicrohttpd-dev libsqlite3-dev libpq-dev
          dpkg-dev file)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth
             chromium wrk nginx-light sqlite3 curl
             desktop-file-utils appstream binutils
             postgresql)  # postgresql: tools/pg-scratch, a throw-away database server for the tests
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi
