#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each (60 seconds unless given): the reader alone
# (WRL_fuzz), then the whole conversion (KZF_fuzz). New inputs go to the build directory's
# corpora; the seeds in fuzz/ stay as they are. A second argument names one target to run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
only="${2:-}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZFC_FUZZ=ON -DKZFC_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target WRL_fuzz KZF_fuzz

# Crashes, leaks, timeouts and failed output checks fail the run.
run() {
  local target="$1" mask="$2"
  shift 2
  mkdir -p "$build/$target-corpus"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
    -dict=fuzz/vrml.dict -close_fd_mask="$mask" -print_final_stats=1 "$build/$target-corpus" "$@"
}

# The reader's diagnostics go to stdout: silenced. The conversion's messages go to stderr as
# well: both silenced (libFuzzer keeps its own reports).
if [ -z "$only" ] || [ "$only" = WRL_fuzz ]; then
  run WRL_fuzz 1 fuzz/corpus
fi
if [ -z "$only" ] || [ "$only" = KZF_fuzz ]; then
  run KZF_fuzz 3 fuzz/corpus-convert fuzz/regressions fuzz/corpus
fi
