#!/usr/bin/env bash
# Builds everything and runs all tests: the game and every test under
# AddressSanitizer and UndefinedBehaviorSanitizer (the whole-game runs
# included), the records fuzz corpus, then the whole suite in the normal
# build (the GTK dialog tests under a virtual X server).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/install-deps.sh --tests
jobs=$(nproc)

echo "== sanitizer build"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset sanitize -j "$jobs"

echo "== fuzz corpus replay"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
for f in build-fuzz/tests/fuzz/*_fuzz; do
  name=$(basename "$f" _fuzz)
  "$f" -runs=0 "tests/fuzz/corpus/$name"
done

echo "== game and tests"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset default -j "$jobs"
