#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need.
# Idempotent: prints nothing and installs nothing when all is already there.
set -euo pipefail

packages=(
  cmake g++ ninja-build ccache pkg-config python3
  libbullet-dev libsdl2-dev libglm-dev nlohmann-json3-dev libspdlog-dev libfmt-dev
  libcli11-dev libstb-dev libtinygltf-dev libcurl4-openssl-dev libcpp-httplib-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  mono-mcs mono-runtime
  xvfb xauth
)

"$(dirname "$0")/install-packages.sh" setup "${packages[@]}"

# The browser build's compiler, browser and test driver.
"$(dirname "$0")/setup-web.sh"
