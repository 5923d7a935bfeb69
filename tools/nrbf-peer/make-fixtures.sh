#!/usr/bin/env bash
# Compiles the reference peer and regenerates the committed save-file fixtures with mono's
# BinaryFormatter. Run from anywhere; needs mcs and mono (Debian: mono-mcs, mono-runtime).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
fixtures="$repo/tests/platform/io/fixtures"
corpus="$repo/fuzz/save_file/corpus"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mcs -nologo -warnaserror -out:"$work/NrbfPeer.exe" "$here/NrbfPeer.cs"
peer() { mono "$work/NrbfPeer.exe" "$@"; }

mkdir -p "$fixtures" "$corpus"
unicode='Ünïcödé ✓ — 日本語のテキスト, emoji 🚀🎮, and enough plain ASCII after it to push the UTF-8 byte length well past one hundred and twenty-seven.'

# Entries in ascending key order, as the C++ encoder writes them, so these match byte for byte.
peer write "$fixtures/empty.dat"
peer write "$fixtures/level-index.dat" 10000=int:1
peer write "$fixtures/mixed.dat" "1=str:$unicode" 10000=int:7 10001=int:250 10002=str:PlayerDefault
peer write "$fixtures/with-null.dat" 1=null 10000=int:3
many=()
for i in $(seq 0 99); do
  if ((i % 3 == 0)); then many+=("$((i * 7 - 300))=str:text $i"); else many+=("$((i * 7 - 300))=int:$((i * i - 5000))"); fi
done
peer write "$fixtures/many.dat" "${many[@]}"

# Shapes the encoder never writes but the decoder must read.
peer write "$fixtures/unordered.dat" 10000=int:7 10001=int:250 10002=str:PlayerDefault 1=null
peer write "$fixtures/shared-string.dat" 5=str:shared 6=ref:5 7=int:-1 8=ref:5
peer write "$fixtures/emptied.dat" 10000=int:1 10000=remove

rm -f "$corpus"/*.dat
cp "$fixtures"/*.dat "$corpus/"
for file in "$fixtures"/*.dat; do
  printf '%-20s %s\n' "$(basename "$file")" "$(peer read "$file")"
done
