#!/usr/bin/env bash
# Builds the capture program and renders a frame of the content into a PNG.
#   tools/capture/capture.sh OUT.png [--size WxH] [--at SECONDS] [--start-level] [--stand-ins]
#                              [--demo | --riders | --props]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VANTOR_CAPTURE_BUILD:-$root/build/release}"
[ -f "$build/build.ninja" ] || cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target vantor-capture >/dev/null
exec "$build/tools/capture/vantor-capture" --content "$root/assets" "$@"
