#!/usr/bin/env bash
# Plays Level_4 headless with the autopilot, writing its sound (--audio-out) and trace, and draws
# docs/images/level-sound.svg from them. Usage: make-sound-picture.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
vantor="$build/apps/vantor/vantor"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() { "$vantor" --headless --content "$root/assets" "$@" >/dev/null 2>"$work/log" || { cat "$work/log"; exit 1; }; }
# A save that stands at Level_4 (index 3): three levels played first.
run --autoplay --levels 3 --data-dir "$work/data"
cp -r "$work/data" "$work/again"
# Once to find when the level ends, then again from the same save for two seconds more, so the
# result's sound is heard out (a --levels run stops at the result).
run --autoplay --levels 1 --data-dir "$work/data" --trace "$work/first.jsonl"
span() {
  python3 - "$1" <<'PY'
import json, sys
start = end = None
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["event"] == "levelStarted" and start is None: start = (e["frame"] - 1) / 60
    if e["event"] == "levelResulted": end = (e["frame"] - 1) / 60
print(max(0, start - 0.5), end + 2.5)
PY
}
read -r from to < <(span "$work/first.jsonl")
run --autoplay --seconds "$to" --data-dir "$work/again" --trace "$work/run.jsonl" \
  --audio-out "$work/run.wav"
python3 "$root/tools/audio/sound_picture.py" "$work/run.wav" "$work/run.jsonl" \
  "$root/docs/images/level-sound.svg" --from "$from" --to "$to" \
  --title "The sound of Level_4, played by the autopilot (vantor --audio-out)"
echo "wrote docs/images/level-sound.svg"
