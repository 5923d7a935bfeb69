#!/usr/bin/env bash
# Fails when a source file includes from a layer above its own (game → commons → platform), or
# when the game or the library includes a third-party engine header directly (SDL, GL, EGL,
# Bullet, curl): those stay behind the platform layer.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
report() {
  echo "layers: $1"
  status=1
}

check_upward() {
  local layer=$1 forbidden=$2
  local hits
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($forbidden)/" \
    --include='*.h' --include='*.cpp' --include='*.hpp' "$layer" || true)
  [ -z "$hits" ] || report "$layer includes from a layer above it:"$'\n'"$hits"
}

check_upward platform 'commons|game|apps'
check_upward commons 'game|apps'
check_upward game 'apps'

engine_headers='SDL2?/|SDL[_.]|GL/|GLES[0-9]*/|EGL/|btBullet|Bullet|BulletCollision/|BulletDynamics/|LinearMath/|curl/'
hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($engine_headers)" \
  --include='*.h' --include='*.cpp' commons game || true)
[ -z "$hits" ] || report "commons/ or game/ includes an engine header directly:"$'\n'"$hits"

[ "$status" = 0 ] && echo "layers: every include points down"
exit "$status"
