#!/bin/sh
# Builds tether (Release, -O2) and starts the game. Extra arguments go to the game, e.g. ./run.sh --headless --frames 600
set -e
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTETHER_TESTS=OFF -DTETHER_BENCH=OFF >/dev/null
cmake --build build/release --target tether
exec ./build/release/src/app/tether "$@"
