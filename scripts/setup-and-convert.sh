#!/usr/bin/env bash
# Installs the missing build packages (when run as root), builds kzfc in Release and converts
# a bundled sample scene into out/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DKZFC_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
mkdir -p out
./build-release/kzfc -idtests/data LED_D2.0mm_W4.8mm_H2.5mm_FlatTop.wrl out/LED_D2.0mm_W4.8mm_H2.5mm_FlatTop-F
echo "Converted tests/data/LED_D2.0mm_W4.8mm_H2.5mm_FlatTop.wrl into out/LED_D2.0mm_W4.8mm_H2.5mm_FlatTop-F.wrl"
