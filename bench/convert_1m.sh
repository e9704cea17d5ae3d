#!/usr/bin/env bash
# Times kzfc on two generated scenes of about a million triangles each:
#  grid.wrl   one IndexedFaceSet over a 708 x 708 grid of points (999,698 triangles);
#  tiles.wrl  one 159 x 159 grid (49,928 triangles) under a DEF'd Shape, used again under
#             19 more Transforms that place the 20 tiles side by side (998,560 triangles).
# Usage: bench/convert_1m.sh [path/to/kzfc] [directory to keep the scenes in]
# Builds kzfc in Release (build-release) when no binary is given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kzfc="${1:-}"
if [ -z "$kzfc" ]; then
  cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DKZFC_TESTS=OFF >/dev/null
  cmake --build "$root/build-release" -j"$(nproc)" --target kzfc >/dev/null
  kzfc="$root/build-release/kzfc"
fi
if [ -n "${2:-}" ]; then
  work="$2"
  mkdir -p "$work"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi

"$root/bench/make_scenes.sh" "$work"

for scene in grid tiles; do
  echo "scene $scene.wrl: $(du -h "$work/$scene.wrl" | cut -f1)"
  /usr/bin/time -v "$kzfc" "$work/$scene.wrl" 2> "$work/time.txt" >/dev/null || { cat "$work/time.txt"; exit 1; }
  grep -E 'Elapsed \(wall clock\)|Maximum resident set size|User time|System time' "$work/time.txt"
  ls -l "$work/$scene-F.wrl" | awk '{print "output bytes: " $5}'
done
