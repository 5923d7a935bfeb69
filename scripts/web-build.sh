#!/usr/bin/env bash
# Builds the browser build into build/web/ (index.html, index.js, index.wasm and index.data, the
# packaged content): the WebAssembly libraries first (once, cached), then the game.
# Usage: scripts/web-build.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-4}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)}
./scripts/web-deps.sh "$jobs"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
