#!/usr/bin/env bash
# Times kzfc -kzf on a generated scene: one IndexedFaceSet over a 708 x 708 grid of points
# (999,698 triangles), default bit counts, traces to the log file. Prints the wall time, the
# peak memory, and the stream size in bits per triangle.
# Usage: bench/compress_1m.sh [path/to/kzfc] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kzfc="${1:-}"
runs="${2:-1}"
if [ -z "$kzfc" ]; then
  cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DKZFC_TESTS=OFF >/dev/null
  cmake --build "$root/build-release" -j6 --target kzfc >/dev/null
  kzfc="$root/build-release/kzfc"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$root/bench/make_scenes.sh" "$work"
n=708
triangles=$(( (n - 1) * (n - 1) * 2 ))
echo "scene: $(du -h "$work/grid.wrl" | cut -f1), $triangles triangles"

for _ in $(seq "$runs"); do
  /usr/bin/time -v "$kzfc" -kzf -log "$work/grid.wrl" 2> "$work/time.txt" >/dev/null || { cat "$work/time.txt"; exit 1; }
  grep -E 'Elapsed \(wall clock\)|Maximum resident set size' "$work/time.txt"
done
bytes=$(stat -c %s "$work/grid-F.kzf")
awk -v b="$bytes" -v t="$triangles" 'BEGIN { printf "stream bytes: %d, %.3f bits per triangle\n", b, b * 8 / t }'
