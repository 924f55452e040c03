#!/usr/bin/env bash
# Builds the game and runs it headless on the default script; arguments go to
# the host program (see ./build/host/surgery --help).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target surgery
exec ./build/host/surgery "$@"
