#!/usr/bin/env bash
# Plays the game under a virtual X server with xdotool and takes the README's
# screenshots (docs/screenshots/). Needs xvfb, xdotool and imagemagick.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="${1:-$root/build/src/app/hebikagi}"
out="$root/docs/screenshots"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

xvfb-run -a -s "-screen 0 640x480x24" bash -c '
  set -u
  game="$1"; out="$2"
  "$game" & pid=$!
  sleep 2
  xdotool key Return                       # the message box for a missing hisc.dat
  sleep 1
  shot() { import -window root "$out/$1.png"; }
  sleep 3.5; shot logo
  xdotool key space; sleep 0.4; shot title    # the title stands upright for its first second
  xdotool key Right; sleep 0.5; xdotool key space; sleep 1.2
  xdotool key k                            # one letter waits in the romaji buffer
  sleep 0.4; shot play
  for i in $(seq 1 25); do xdotool key q q q; sleep 0.05; done   # misses run the clock out
  sleep 1.5; shot gameover
  xdotool key Return; sleep 0.3; xdotool key space; sleep 0.8
  xdotool key Left; sleep 0.2; xdotool key Left; sleep 0.2   # to the ranking entry
  xdotool key space; sleep 0.8
  xdotool key Right; sleep 0.8; shot ranking
  xdotool key Escape
  wait $pid
' _ "$game" "$out"
ls -l "$out"
