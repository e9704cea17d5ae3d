#!/usr/bin/env bash
# Writes the two benchmark scenes of about a million triangles each into a directory:
#  grid.wrl   one IndexedFaceSet over a 708 x 708 grid of points (999,698 triangles);
#  tiles.wrl  one 159 x 159 grid (49,928 triangles) under a DEF'd Shape, used again under
#             19 more Transforms that place the 20 tiles side by side (998,560 triangles).
# Usage: bench/make_scenes.sh directory
set -euo pipefail
work="$1"
mkdir -p "$work"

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

