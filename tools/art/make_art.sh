#!/bin/sh
# Rebuilds every picture and icon of ヘビ鍵 into assets/. Pass --preview DIR for enlarged previews.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exec /usr/bin/python3 "$here/make_art.py" "$@"
