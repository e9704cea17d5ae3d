#!/usr/bin/env bash
# Builds the reader's fuzz target with clang and runs it (60 seconds unless given).
# New inputs go to the build directory's corpus; the seeds in fuzz/corpus stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZFC_FUZZ=ON -DKZFC_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target WRL_fuzz

mkdir -p "$build/fuzz-corpus"
# stdout carries the reader's diagnostics: silenced. Crashes, leaks and timeouts fail the run.
"$build/fuzz/WRL_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
  -dict=fuzz/vrml.dict -close_fd_mask=1 -print_final_stats=1 "$build/fuzz-corpus" fuzz/corpus
