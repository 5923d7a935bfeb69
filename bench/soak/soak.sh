#!/bin/sh
# The soak: plays LEVELS levels (10000 unless given) headless with the autopilot, the twenty
# hand-made ones and then generated ones (each made by a child process while the level before it
# is played; 120 levels take about 18 s), then checks that every level was completed, that resident memory at the last
# level is within 5 % of level 100, and that the save file holds the level index the run reached.
# Not part of CI; it takes minutes.
#
#   bench/soak/soak.sh [LEVELS]        VANTOR=path/to/vantor to pick a build
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
levels=${1:-10000}
vantor=${VANTOR:-$(ls -t "$here"/build/*/apps/vantor/vantor 2>/dev/null | head -n 1)}
if [ -z "$vantor" ] || [ ! -x "$vantor" ]; then
  echo "soak: no vantor build found; build the target vantor or set VANTOR" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start=$(date +%s)
status=0
"$vantor" --headless --autoplay --levels "$levels" --data-dir "$work/data" \
  >"$work/out.txt" 2>"$work/err.txt" || status=$?
seconds=$(( $(date +%s) - start ))

played=$(grep -c '^[0-9]*: level ' "$work/out.txt" || true)
completed=$(grep -c '^[0-9]*: level .* completed in ' "$work/out.txt" || true)
grep '^resources\|^resident' "$work/out.txt" || true
index=$("$vantor" save dump --data-dir "$work/data" 2>/dev/null |
  sed -n 's/^ *"10000": *\([0-9]*\).*/\1/p')
change=$(sed -n 's/^resident memory changed by \([-+0-9.]*\) %.*/\1/p' "$work/out.txt")
echo "soak: $played levels played, $completed completed in ${seconds} s of wall time, exit $status"
echo "soak: saved level index ${index:-none}"

fail=0
[ "$status" -eq 0 ] || { echo "soak: the run exited $status" >&2; tail -n 5 "$work/err.txt" >&2; fail=1; }
[ "$played" -eq "$levels" ] || { echo "soak: $played of $levels levels played" >&2; fail=1; }
[ "${index:-}" = "$completed" ] ||
  { echo "soak: the save holds level index ${index:-none}, not $completed" >&2; fail=1; }
if [ -n "$change" ]; then
  awk -v c="$change" 'BEGIN { exit (c <= 5 && c >= -5) ? 0 : 1 }' ||
    { echo "soak: resident memory changed by $change %, more than 5 %" >&2; fail=1; }
elif [ "$levels" -ge 100 ]; then
  echo "soak: the run printed no resource figures" >&2
  fail=1
fi
exit $fail
