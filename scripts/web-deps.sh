#!/usr/bin/env bash
# Builds the browser build's C libraries for WebAssembly from Debian's source packages of the
# versions the desktop build uses: SDL2 and Bullet. Once: the result is cached under
# build/web-deps/ (prefix/ holds the headers, libraries and CMake files) and rebuilt only when
# a version changes. Usage: scripts/web-deps.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${1:-4}
deps=$root/build/web-deps
prefix=$deps/prefix
mkdir -p "$deps"

command -v emcmake >/dev/null || { echo "web-deps: emscripten is missing (scripts/setup-web.sh)" >&2; exit 1; }

# The version of a package: the installed one (the desktop build's), else apt's candidate.
version_of() {
  local v
  v=$(dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true)
  [ -n "$v" ] || v=$(apt-cache policy "$1" | awk '/Candidate:/ {print $2}')
  [ -n "$v" ] && [ "$v" != "(none)" ] || { echo "web-deps: no version of $1 known to apt" >&2; exit 1; }
  echo "$v"
}
sdl_version=$(version_of libsdl2-dev)
bullet_version=$(version_of libbullet-dev)
stamp="sdl2 $sdl_version, bullet $bullet_version, $(emcc --version | head -1)"
if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$stamp" ]; then
  exit 0
fi
echo "web-deps: building $stamp"

# A private source list made from the machine's own Debian entries, with deb-src in place of
# deb, so the system's apt configuration stays as it is and no host name is written here.
apt_dir=$deps/apt
mkdir -p "$apt_dir/lists/partial"
python3 - "$apt_dir/sources.sources" <<'EOF'
import glob, os, re, sys
stanzas = []
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for block in re.split(r"\n\s*\n", open(path, encoding="utf-8").read()):
        fields = {}
        for line in block.splitlines():
            if line.startswith("#") or ":" not in line:
                continue
            key, value = line.split(":", 1)
            fields[key.strip()] = value.strip()
        if "deb" in fields.get("Types", "").split() and fields.get("Enabled", "yes") != "no":
            stanzas.append(fields)
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    if not os.path.exists(path):
        continue
    for line in open(path, encoding="utf-8"):
        m = re.match(r"\s*deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s+(.+)", line)
        if m:
            entry = {"URIs": m.group(2), "Suites": m.group(3), "Components": m.group(4).strip()}
            signed = re.search(r"signed-by=(\S+)", m.group(1) or "")
            if signed:
                entry["Signed-By"] = signed.group(1)
            stanzas.append(entry)
stanzas = [s for s in stanzas if "debian" in s.get("URIs", "")]
if not stanzas:
    sys.exit("web-deps: no Debian entry in apt's configuration")
with open(sys.argv[1], "w", encoding="utf-8") as out:
    for s in stanzas:
        out.write("Types: deb-src\n")
        for key in ("URIs", "Suites", "Components", "Signed-By"):
            if key in s:
                out.write(f"{key}: {s[key]}\n")
        out.write("\n")
EOF
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.sources" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$apt_dir/lists")
src=$deps/src
mkdir -p "$src"
fetch() {  # binary package, version: unpacks its source package under src/ once
  local dir="$src/$1-$2"
  [ -d "$dir/tree" ] && return
  [ -f "$apt_dir/updated" ] || { apt-get "${apt_opts[@]}" update -qq; touch "$apt_dir/updated"; }
  rm -rf "$dir" && mkdir -p "$dir" && (cd "$dir" && apt-get "${apt_opts[@]}" source -qq --download-only "$1=$2")
  local dsc
  dsc=$(ls "$dir"/*.dsc)
  (cd "$dir" && dpkg-source -q --no-check -x "$(basename "$dsc")" tree >/dev/null)
}
fetch libsdl2-dev "$sdl_version"
fetch libbullet-dev "$bullet_version"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
rm -rf "$prefix" && mkdir -p "$prefix"

sdl_build=$deps/build/sdl2
rm -rf "$sdl_build" && mkdir -p "$sdl_build"
emcmake cmake -S "$src/libsdl2-dev-$sdl_version/tree" -B "$sdl_build" "${launcher[@]}" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$sdl_build" -j "$jobs" >/dev/null
cmake --install "$sdl_build" --prefix "$prefix" >/dev/null
echo "web-deps: SDL2 $sdl_version built"

bullet_tree=$src/libbullet-dev-$bullet_version/tree
bullet_build=$deps/build/bullet
rm -rf "$bullet_build" && mkdir -p "$bullet_build"
emcmake cmake -S "$bullet_tree" -B "$bullet_build" "${launcher[@]}" -DBUILD_BULLET2_DEMOS=OFF \
  -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
  -DBUILD_PYBULLET=OFF -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET3=OFF -DCMAKE_BUILD_TYPE=Release \
  -DUSE_DOUBLE_PRECISION=OFF >/dev/null
cmake --build "$bullet_build" -j "$jobs" --target BulletDynamics BulletCollision LinearMath >/dev/null
mkdir -p "$prefix/lib" "$prefix/include/bullet"
find "$bullet_build" -name 'lib*.a' -exec cp {} "$prefix/lib/" \;
(cd "$bullet_tree/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
echo "web-deps: Bullet $bullet_version built"

echo "$stamp" > "$prefix/.built"
