#!/usr/bin/env bash
# Runs every libFuzzer target of a build for a bounded time each, from its seed corpus.
set -euo pipefail
build_dir=$(cd "${1:?build directory}" && pwd)
seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
found=0
for target in "$build_dir"/fuzz/*/vantor_fuzz_*; do
  [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  area=$(basename "$(dirname "$target")")
  corpus=$(mktemp -d)
  [ -d "$root/fuzz/$area/corpus" ] && cp -r "$root/fuzz/$area/corpus/." "$corpus/"
  echo "fuzz: $name for ${seconds}s"
  work=$(mktemp -d)
  if ! (cd "$work" && "$target" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus" \
        >"$work/fuzz.log" 2>&1); then
    echo "fuzz: $name FAILED"
    tail -n 60 "$work/fuzz.log"
    exit 1
  fi
  rm -rf "$corpus" "$work"
done
[ "$found" = 1 ] || echo "fuzz: no targets built"
echo "fuzz: all targets ran clean"
