#!/usr/bin/env bash
# Times kzfc on a generated scene: one IndexedFaceSet over a 708 x 708 grid of points
# (999,698 triangles). Usage: bench/convert_1m.sh [path/to/kzfc]
# Builds kzfc in Release (build-release) when no binary is given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kzfc="${1:-}"
if [ -z "$kzfc" ]; then
  cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DKZFC_TESTS=OFF >/dev/null
  cmake --build "$root/build-release" -j"$(nproc)" --target kzfc >/dev/null
  kzfc="$root/build-release/kzfc"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

n=708
awk -v n="$n" 'BEGIN {
  print "#VRML V2.0 utf8"
  print "Shape { geometry IndexedFaceSet {"
  print " coord Coordinate { point ["
  for (j = 0; j < n; j++) for (i = 0; i < n; i++)
    printf "%d %d %.3f,\n", i, j, ((i * 7 + j * 13) % 17) / 17.0
  print " ] }"
  print " coordIndex ["
  for (j = 0; j < n - 1; j++) for (i = 0; i < n - 1; i++) {
    a = j * n + i; b = a + 1; c = a + n; d = c + 1
    printf "%d %d %d -1 %d %d %d -1\n", a, b, d, a, d, c
  }
  print " ]"
  print "} }"
}' > "$work/grid.wrl"
echo "scene: $(du -h "$work/grid.wrl" | cut -f1), $(( (n - 1) * (n - 1) * 2 )) triangles"

/usr/bin/time -v "$kzfc" "$work/grid.wrl" 2> "$work/time.txt" >/dev/null || { cat "$work/time.txt"; exit 1; }
grep -E 'Elapsed \(wall clock\)|Maximum resident set size|User time|System time' "$work/time.txt"
ls -l "$work/grid-F.wrl" | awk '{print "output bytes: " $5}'
