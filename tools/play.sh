#!/usr/bin/env bash
# Builds ヘビ鍵 and starts it (arguments go to the game, e.g. --window).
# The records are kept in ~/.local/share/hebikagi/hisc.dat.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build-play" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-play" --target hebikagi
exec "$root/build-play/src/app/hebikagi" "$@"
