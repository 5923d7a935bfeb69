#!/usr/bin/env bash
# The browser tests: the browser build in headless chromium, compared with the desktop release
# build (built first). Usage: scripts/web-test.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/web-build.sh "${1:-4}"
[ -x build/release/apps/vantor/vantor ] || { echo "web-test: build the release preset first" >&2; exit 1; }
node --test --test-concurrency=1 tests/web/
