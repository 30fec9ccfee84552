#!/bin/sh
# run_installed.sh PROGRAM SCRATCH: starts an installed game headless in a
# scratch home for five seconds, ends it as a desktop logout would (SIGTERM),
# and checks that it found its pictures and sounds and saved its records.
set -u
program=$1
scratch=$2
mkdir -p "$scratch/home" "$scratch/run"
env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" LANG=C.UTF-8 \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    timeout -s TERM 5 "$program" --window 2>"$scratch/stderr"
status=$?
cat "$scratch/stderr"
if grep -q "cannot find" "$scratch/stderr"; then
  echo "FAIL: $program did not find its data" >&2
  exit 1
fi
if [ ! -s "$scratch/home/.local/share/hebikagi/hisc.dat" ]; then
  echo "FAIL: no records saved by $program (status $status)" >&2
  exit 1
fi
echo "ok: $program found its data and saved its records"
