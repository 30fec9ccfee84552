#!/usr/bin/env bash
# Fuzzes a libFuzzer target (default: records, the "hisc.dat" reader) for
# N minutes (default 10) with inputs up to 64 KiB, then merges the inputs
# that reach new code into tests/fuzz/corpus/<target>. A crashing input is
# left in build-fuzz/ as crash-<hash> (the run then stops with its report).
#
#   tools/fuzz.sh [MINUTES] [TARGET]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
minutes="${1:-10}"
target="${2:-records}"
case "$minutes" in '' | *[!0-9]*) echo "usage: tools/fuzz.sh [MINUTES] [TARGET]" >&2; exit 2 ;; esac

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${target}_fuzz"
fuzzer="build-fuzz/tests/fuzz/${target}_fuzz"
corpus="tests/fuzz/corpus/$target"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# New inputs go to a scratch folder; the kept corpus is only read here.
"$fuzzer" -max_len=65536 -max_total_time=$((minutes * 60)) -timeout=10 \
  -artifact_prefix=build-fuzz/ -print_final_stats=1 "$work" "$corpus"
before=$(find "$corpus" -type f | wc -l)
"$fuzzer" -merge=1 -max_len=65536 "$corpus" "$work"
after=$(find "$corpus" -type f | wc -l)
echo "fuzz.sh: $((after - before)) new inputs in $corpus ($after in all)"
