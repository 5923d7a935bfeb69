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

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "setup: done"
fi

# The browser build's compiler, browser and test driver.
"$(dirname "$0")/setup-web.sh"
