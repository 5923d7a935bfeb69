#!/usr/bin/env bash
# Regenerates the pictures under docs/images/ from the game's own content. For each picture the
# autopilot first plays headless up to the level it shows (so the save file starts play there),
# then rides that level once with a trace to find the moment (tools/capture/pick-moment.py), then
# rides it again from the same save with `vantor --capture` rendering that moment off-screen.
# Runs are seeded alike, so the second ride repeats the first.
#   tools/capture/make-docs-images.sh [WxH]      (default 1080x1920)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VANTOR_CAPTURE_BUILD:-$root/build/release}"
size="${1:-1080x1920}"
out="$root/docs/images"
[ -f "$build/build.ninja" ] || cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target vantor >/dev/null
vantor="$build/apps/vantor/vantor"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# A save directory whose progress starts play after `levels` completed levels.
save() {
  local levels=$1
  local dir="$work/save-$levels"
  if [ ! -d "$dir" ]; then
    mkdir -p "$dir"
    if [ "$levels" -gt 0 ]; then
      "$vantor" --headless --content "$root/assets" --data-dir "$dir" --autoplay \
        --levels "$levels" >/dev/null 2>&1
    fi
  fi
  echo "$dir"
}

# name, levels played before, moment, what the picture shows
shots=(
  "level-start 0 start Level_1 has just started: the rider runs"
  "rocket-stack 1 stack Level_2: the rider surfs its tallest stack of rockets"
  "rocket-hit 2 container-hit Level_3: a launched rocket hits a container"
  "barrel-explosion 6 chain Level_7: a chain of TNT barrels explodes"
  "level-end 0 end Level_1 is completed: the rider celebrates"
)
for shot in "${shots[@]}"; do
  read -r name levels moment _ <<<"$shot"
  from="$(save "$levels")"
  rm -rf "$work/run"
  cp -r "$from" "$work/run"
  "$vantor" --headless --content "$root/assets" --data-dir "$work/run" --autoplay --seed 1 \
    --seconds 120 --trace "$work/trace.jsonl" >/dev/null 2>&1 || true
  at="$(python3 "$root/tools/capture/pick-moment.py" "$work/trace.jsonl" "$moment")"
  rm -rf "$work/run"
  cp -r "$from" "$work/run"
  "$vantor" --content "$root/assets" --data-dir "$work/run" --autoplay --seed 1 \
    --capture "$out/$name.png" --size "$size" --at "$at" 2>/dev/null
done

# The game's screens. The home screen waits for a tap; the others come from a ride that is traced
# first, like the pictures above. The failure comes from a finger that taps once and never steers.
"$vantor" --content "$root/assets" --data-dir "$(save 0)" --capture "$out/panel-home.png" \
  --size "$size" --at 3 2>/dev/null
printf '%s\n' '{"time": 2.5, "kind": "down", "pointer": 0, "x": 540, "y": 600}' \
  '{"time": 2.6, "kind": "up", "pointer": 0, "x": 540, "y": 600}' >"$work/no-steer.jsonl"
panels=(
  "panel-tutorial 0 none start"
  "panel-level 3 autoplay start"
  "panel-success 0 autoplay panel:LevelSuccessPanel"
  "panel-failure 0 no-steer panel:LevelFailurePanel"
)
for shot in "${panels[@]}"; do
  read -r name levels finger moment <<<"$shot"
  case "$finger" in
    autoplay) play=(--autoplay) ;;
    none) play=(--start-level) ;; # the hint stays up until the first touch
    *) play=(--script "$work/no-steer.jsonl" --start-level) ;;
  esac
  from="$(save "$levels")"
  rm -rf "$work/run"
  cp -r "$from" "$work/run"
  "$vantor" --headless --content "$root/assets" --data-dir "$work/run" "${play[@]}" --seed 1 \
    --seconds 120 --trace "$work/trace.jsonl" >/dev/null 2>&1 || true
  at="$(python3 "$root/tools/capture/pick-moment.py" "$work/trace.jsonl" "$moment")"
  rm -rf "$work/run"
  cp -r "$from" "$work/run"
  "$vantor" --content "$root/assets" --data-dir "$work/run" "${play[@]}" --seed 1 \
    --capture "$out/$name.png" --size "$size" --at "$at" 2>/dev/null
done
