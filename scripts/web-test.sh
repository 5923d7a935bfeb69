#!/usr/bin/env bash
# The browser tests: the browser build in headless chromium, compared with the desktop release
# build (built first), after a smoke run of bench/web/measure.mjs. Usage: scripts/web-test.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/web-build.sh "${1:-4}"
[ -x build/release/apps/vantor/vantor ] || { echo "web-test: build the release preset first" >&2; exit 1; }
# A smoke run of the speed benchmark, so it keeps working; its figures are not checked here.
node bench/web/measure.mjs --runs 1 --levels 1 --draws 3 > build/web-measure-smoke.json
node --test --test-concurrency=1 tests/web/
