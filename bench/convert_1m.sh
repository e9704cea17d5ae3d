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

# grid n: the point list and the face list of an n x n grid, two triangles per cell.
grid='
function grid(n, indent,   i, j, a, b, c, d) {
  print indent "coord Coordinate { point ["
  for (j = 0; j < n; j++) for (i = 0; i < n; i++)
    printf "%d %d %.3f,\n", i, j, ((i * 7 + j * 13) % 17) / 17.0
  print indent "] }"
  print indent "coordIndex ["
  for (j = 0; j < n - 1; j++) for (i = 0; i < n - 1; i++) {
    a = j * n + i; b = a + 1; c = a + n; d = c + 1
    printf "%d %d %d -1 %d %d %d -1\n", a, b, d, a, d, c
  }
  print indent "]"
}'

awk "$grid"'
BEGIN {
  print "#VRML V2.0 utf8"
  print "Shape { geometry IndexedFaceSet {"
  grid(708, " ")
  print "} }"
}' > "$work/grid.wrl"

awk "$grid"'
BEGIN {
  n = 159
  print "#VRML V2.0 utf8"
  for (k = 0; k < 20; k++) {
    printf "Transform { translation %d %d 0 children [\n", (k % 5) * (n - 1), int(k / 5) * (n - 1)
    if (k == 0) {
      print " DEF Tile Shape { geometry IndexedFaceSet {"
      grid(n, "  ")
      print " } }"
    } else {
      print " USE Tile"
    }
    print "] }"
  }
}' > "$work/tiles.wrl"

for scene in grid tiles; do
  echo "scene $scene.wrl: $(du -h "$work/$scene.wrl" | cut -f1)"
  /usr/bin/time -v "$kzfc" "$work/$scene.wrl" 2> "$work/time.txt" >/dev/null || { cat "$work/time.txt"; exit 1; }
  grep -E 'Elapsed \(wall clock\)|Maximum resident set size|User time|System time' "$work/time.txt"
  ls -l "$work/$scene-F.wrl" | awk '{print "output bytes: " $5}'
done
