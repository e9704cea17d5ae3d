#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the fuzz target need, when some are
# missing and the script runs as root. Otherwise it names what is missing and fails.
set -euo pipefail

packages="cmake g++ make libjpeg62-turbo-dev flex bison libgtest-dev libgmock-dev clang libclang-rt-dev"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
else
  echo "Missing packages:$missing (run as root to install them)" >&2
  exit 1
fi
