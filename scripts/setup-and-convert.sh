#!/usr/bin/env bash
# Installs the missing build packages (when run as root), builds kzfc in Release and converts
# a bundled sample scene.
set -euo pipefail
cd "$(dirname "$0")/.."

packages="cmake g++ make libjpeg62-turbo-dev flex bison libgtest-dev libgmock-dev"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update && apt-get install -y $missing
  else
    echo "Missing packages:$missing (run this script as root to install them)" >&2
    exit 1
  fi
fi

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DKZFC_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
mkdir -p out
./build-release/kzfc -id tests/data -od out LED_D2.0mm_W4.8mm_H2.5mm_FlatTop.wrl
echo "Converted tests/data/LED_D2.0mm_W4.8mm_H2.5mm_FlatTop.wrl into out/"
