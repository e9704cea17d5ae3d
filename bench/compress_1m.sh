#!/usr/bin/env bash
# Times the compressed output on the grid scene of make_scenes.sh (one IndexedFaceSet over a
# 708 x 708 grid of points, 999,698 triangles, default bit counts, traces to the log file), beside
# the competitors that are installed, on the same mesh:
#   kzfc -kzf -log      against  draco_encoder -qp 10 -cl 7 (the mesh as OBJ);
#   kzfc -kzf -hm -log  against  cgal_simplify in.off out.off 0.1, one Lindstrom-Turk edge
#                                collapse to 10% of the edges (built in the build's bench/
#                                directory when CGAL is installed; the mesh as OFF).
# The two commands of a pair run in turn (A B A B ...), so that a drift of the machine's speed
# shows in both; each ratio is taken pair by pair. Prints per command the median wall time and
# peak memory, the median and range of the per-pair time ratios, and the stream size.
# Usage: bench/compress_1m.sh [path/to/kzfc] [runs] [cpu to pin to]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kzfc="${1:-}"
runs="${2:-5}"
cpu="${3:-}"
if [ -z "$kzfc" ]; then
  cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DKZFC_TESTS=OFF >/dev/null
  cmake --build "$root/build-release" -j4 --target kzfc >/dev/null
  kzfc="$root/build-release/kzfc"
fi
kzfc="$(readlink -f "$kzfc")"
cgal="$(dirname "$kzfc")/bench/cgal_simplify"
draco="$(command -v draco_encoder || true)"
pin=()
if [ -n "$cpu" ]; then pin=(taskset -c "$cpu"); fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$root/bench/make_scenes.sh" "$work"
n=708
triangles=$(( (n - 1) * (n - 1) * 2 ))
echo "scene: $(du -h "$work/grid.wrl" | cut -f1), $triangles triangles"

# The grid of make_scenes.sh as OBJ and as OFF: the same point texts, the same triangles.
awk -v n="$n" -v obj="$work/grid.obj" -v off="$work/grid.off" 'BEGIN {
  printf "OFF\n%d %d 0\n", n * n, (n - 1) * (n - 1) * 2 > off
  for (j = 0; j < n; j++) for (i = 0; i < n; i++) {
    p = sprintf("%d %d %.3f", i, j, ((i * 7 + j * 13) % 17) / 17.0)
    print "v " p > obj
    print p > off
  }
  for (j = 0; j < n - 1; j++) for (i = 0; i < n - 1; i++) {
    a = j * n + i; b = a + 1; c = a + n; d = c + 1
    printf "f %d %d %d\nf %d %d %d\n", a + 1, b + 1, d + 1, a + 1, d + 1, c + 1 > obj
    printf "3 %d %d %d\n3 %d %d %d\n", a, b, d, a, d, c > off
  }
}'

# run NAME CMD...: one timed run in the work directory; appends "seconds kilobytes" to NAME.
run() {
  local name="$1"; shift
  ( cd "$work" && "${pin[@]}" /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1 ) || {
    echo "failed: $*" >&2; exit 1; }
  cat "$work/time.txt" >> "$work/$name.times"
}

median='
function median(x, k,   i, j, t) {
  for (i = 2; i <= k; i++) for (j = i; j > 1 && x[j - 1] > x[j]; j--) { t = x[j]; x[j] = x[j - 1]; x[j - 1] = t }
  return k % 2 ? x[(k + 1) / 2] : (x[k / 2] + x[k / 2 + 1]) / 2
}'

# report NAME_A NAME_B: medians of each, and of the pairwise ratios A/B.
report() {
  paste -d' ' "$work/$1.times" "$work/$2.times" | awk -v a="$1" -v b="$2" "$median"'
    { k++; ta[k] = $1; ma[k] = $2 / 1024; tb[k] = $3; mb[k] = $4 / 1024; r[k] = $1 / $3 }
    END {
      lo = hi = r[1]
      for (i = 1; i <= k; i++) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
      printf "  %-6s %7.3f s %7.1f MiB\n", a, median(ta, k), median(ma, k)
      printf "  %-6s %7.3f s %7.1f MiB\n", b, median(tb, k), median(mb, k)
      printf "  time ratio %s / %s: median %.3f (%.3f - %.3f over %d pairs)\n", a, b, median(r, k), lo, hi, k
    }'
}

# report_one NAME: medians of one command alone.
report_one() {
  awk -v a="$1" "$median"'
    { k++; t[k] = $1; m[k] = $2 / 1024 }
    END { printf "  %-6s %7.3f s %7.1f MiB (median of %d)\n", a, median(t, k), median(m, k), k }' "$work/$1.times"
}

echo "kzfc -kzf -log, $runs runs:"
for _ in $(seq "$runs"); do
  run kzf "$kzfc" -kzf -log grid.wrl
  if [ -n "$draco" ]; then run draco "$draco" -i grid.obj -o grid.drc -qp 10 -cl 7; fi
done
if [ -n "$draco" ]; then report kzf draco; else report_one kzf; echo "  (draco_encoder not installed)"; fi
bytes=$(stat -c %s "$work/grid-F.kzf")
awk -v b="$bytes" -v t="$triangles" 'BEGIN { printf "  stream: %d bytes, %.3f bits per triangle\n", b, b * 8 / t }'
if [ -n "$draco" ]; then
  bytes=$(stat -c %s "$work/grid.drc")
  awk -v b="$bytes" -v t="$triangles" 'BEGIN { printf "  draco:  %d bytes, %.3f bits per triangle\n", b, b * 8 / t }'
fi

echo "kzfc -kzf -hm -log, $runs runs:"
for _ in $(seq "$runs"); do
  run hm "$kzfc" -kzf -hm -log grid.wrl
  if [ -x "$cgal" ]; then run cgal "$cgal" grid.off simplified.off 0.1; fi
done
if [ -x "$cgal" ]; then report hm cgal; else report_one hm; echo "  (no $cgal)"; fi
bytes=$(stat -c %s "$work/grid-F.kzf")
awk -v b="$bytes" -v t="$triangles" 'BEGIN { printf "  stream: %d bytes, %.3f bits per triangle\n", b, b * 8 / t }'
