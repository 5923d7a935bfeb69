#!/usr/bin/env bash
# Regenerates the pictures under docs/images/ from the game's own content: the autopilot plays
# headless on the virtual clock (seed 1, so every run shows the same moments) and `vantor
# --capture` renders the frame at each time off-screen.
#   tools/capture/make-docs-images.sh [WxH]      (default 1080x1920)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VANTOR_CAPTURE_BUILD:-$root/build/release}"
size="${1:-1080x1920}"
out="$root/docs/images"
[ -f "$build/build.ninja" ] || cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target vantor >/dev/null
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
mkdir -p "$out"

# name, game time (s), what the autopilot is doing then
shots=(
  "level-start 2.6 Level_1 has just started"
  "rocket-stack 27.5 Level_2: the rider surfs a stack of nine rockets"
  "barrel-explosion 28.8 Level_2: the stack hits a TNT barrel and the stones around it break"
  "rocket-hit 55.1 Level_3: launched rockets hit a container"
  "level-end 19.8 Level_1 is completed"
)
for shot in "${shots[@]}"; do
  read -r name at _ <<<"$shot"
  rm -rf "$data"/*
  "$build/apps/vantor/vantor" --content "$root/assets" --data-dir "$data" --autoplay --advance \
    --capture "$out/$name.png" --size "$size" --at "$at" 2>/dev/null
done
