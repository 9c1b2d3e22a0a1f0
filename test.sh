#!/bin/sh
# Builds the test build (AddressSanitizer + UndefinedBehaviorSanitizer, warnings as errors) and runs every test.
set -e
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTETHER_SANITIZE=ON -DTETHER_WERROR=ON -DTETHER_BENCH=ON >/dev/null
cmake --build build/test -j"$(nproc)"
ctest --test-dir build/test --output-on-failure -j"$(nproc)"
