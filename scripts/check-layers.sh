#!/usr/bin/env bash
# Fails when a source file includes from a layer above its own (game → commons → platform), or
# when the game or the library includes a third-party engine header directly (SDL, GL, EGL,
# Bullet, curl): those stay behind the platform layer. Also fails when a header outside the
# content service pulls in the JSON library (field lists are defined in .cpp files), and when a
# library target includes from a target it does not link (scripts/check-target-deps.py).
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

# Only content code and .cpp files see JSON. A *Codec.h header holds the content codec of one
# field type and is included by the .cpp files that define field lists.
json_headers='nlohmann/json.hpp|platform/content/TypeBuilder.h|platform/content/Json.h|[A-Za-z/_]*Codec.h'
hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($json_headers)[\">]" \
  --include='*.h' platform commons game | grep -vE '^platform/content/|^[^:]*Codec\.h:' || true)
[ -z "$hits" ] || report "a header outside platform/content includes the JSON library:"$'\n'"$hits"

python3 scripts/check-target-deps.py || status=1

[ "$status" = 0 ] && echo "layers: every include points down"
exit "$status"
