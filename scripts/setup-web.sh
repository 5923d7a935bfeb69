#!/usr/bin/env bash
# Installs what the browser build and its tests need besides the desktop's packages: Debian's
# emscripten and chromium, and the npm packages pinned in tests/web/package-lock.json.
# Idempotent: prints nothing and installs nothing when all is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(emscripten chromium dpkg-dev)

# npm comes with nodejs on some machines and as its own package on others.
command -v npm >/dev/null || packages+=(npm)
./scripts/install-packages.sh setup-web "${packages[@]}"

# The browser tests' driver, exactly as the lock file pins it; it downloads no browser.
if [ ! -d tests/web/node_modules/puppeteer-core ] ||
   [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
  echo "setup-web: installing the browser tests' npm packages"
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
