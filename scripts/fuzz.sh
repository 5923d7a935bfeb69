#!/usr/bin/env bash
# Runs every libFuzzer target of a build for a bounded time each, from its seed corpus, and
# prints the edges each one covered. Fewer than VANTOR_FUZZ_MIN_EDGES edges (or the floor in
# fuzz/<area>/min_edges, for a reader too small to reach it) means the code under test was built
# without coverage instrumentation: the target runs nearly blind.
set -euo pipefail
build_dir=$(cd "${1:?build directory}" && pwd)
seconds=${2:-30}
min_edges=${VANTOR_FUZZ_MIN_EDGES:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
found=0
failed=0
for target in "$build_dir"/fuzz/*/vantor_fuzz_*; do
  [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  area=$(basename "$(dirname "$target")")
  corpus=$(mktemp -d)
  [ -d "$root/fuzz/$area/corpus" ] && cp -r "$root/fuzz/$area/corpus/." "$corpus/"
  work=$(mktemp -d)
  # fuzz/<area>/flags: libFuzzer flags of that target, one a line (a longer -max_len than the
  # default 4096 bytes, for inputs that only go wrong when large).
  flags=()
  if [ -f "$root/fuzz/$area/flags" ]; then
    while IFS= read -r flag; do [ -n "$flag" ] && flags+=("$flag"); done <"$root/fuzz/$area/flags"
  fi
  if ! (cd "$work" && "$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -print_final_stats=1 ${flags[@]+"${flags[@]}"} "$corpus" >"$work/fuzz.log" 2>&1); then
    echo "fuzz: $name FAILED"
    tail -n 60 "$work/fuzz.log"
    exit 1
  fi
  # libFuzzer's status lines read "#RUNS EVENT cov: EDGES ft: ..."; the last one is final.
  edges=$(grep -o 'cov: [0-9]*' "$work/fuzz.log" | tail -n 1 | cut -d' ' -f2 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/fuzz.log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$work/fuzz.log")
  echo "fuzz: $name: ${edges:-0} edges, ${runs:-0} inputs in ${seconds}s (${rate:-0}/s)," \
       "peak ${rss:-?} MB"
  floor=$min_edges
  [ -f "$root/fuzz/$area/min_edges" ] && floor=$(tr -dc '0-9' <"$root/fuzz/$area/min_edges")
  if [ "${edges:-0}" -lt "$floor" ]; then
    echo "fuzz: $name covered ${edges:-0} edges, fewer than $floor: is the code under test" \
         "instrumented?"
    failed=1
  fi
  rm -rf "$corpus" "$work"
done
[ "$found" = 1 ] || echo "fuzz: no targets built"
[ "$failed" = 0 ] || exit 1
echo "fuzz: all targets ran clean"
