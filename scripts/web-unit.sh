#!/bin/sh
# The unit tests under the web build's compiler and libraries (emscripten, libc++ 13), run by node with
# the host's files (NODERAWFS): shows that shared code builds and behaves the same there. Tests that
# need what node has not (a browser's canvas or devices, fork, the desktop's per-user folder, the C
# library's allocator entry points that the audio tests' allocation count replaces) are left out,
# here or by skipping themselves with the reason (a second connection to the save store's file,
# copies of file descriptor 2). Prints one "N passed, N failed" line over the test programs.
set -e
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
./scripts/web-deps.sh --tests
U=build/web-unit
P=$(pwd)/build/web-deps/prefix
if [ ! -f "$U/build.ninja" ]; then
    emcmake cmake -S . -B "$U" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTETHER_TESTS=ON -DTETHER_BENCH=OFF \
        -DCMAKE_FIND_ROOT_PATH="$P" -DCMAKE_PREFIX_PATH="$P" \
        "-DCMAKE_EXE_LINKER_FLAGS=-sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1" \
        >/dev/null
fi
# program:gtest filter
PROGRAMS="core: data: tween: physics: game: scenarios: \
store:-SaveStoreTest.WriteSurvivesTheProcessDyingRightAfterIt:SaveStoreTest.WriteAheadLogWithoutItsDatabaseIsMovedAside:SaveStoreTest.DataFolderIsTheGivenOneOrThePerUserFolder \
input:-SdlInput.FingerEventsWithSdlVideoRunning"
targets=""
for p in $PROGRAMS; do targets="$targets test_${p%%:*}"; done
# shellcheck disable=SC2086
cmake --build "$U" --target $targets -j "${JOBS:-$(nproc)}"
passed=0
failed=0
for p in $PROGRAMS; do
    name=${p%%:*}
    filter=${p#*:}
    log="$U/test_$name.log"
    if node --no-experimental-fetch "$U/tests/test_$name.js" ${filter:+--gtest_filter="$filter"} >"$log" 2>&1; then
        passed=$((passed + 1))
        echo "PASS test_$name: $(grep -a '^\[  PASSED' "$log" | cut -c14-)"
    else
        failed=$((failed + 1))
        echo "FAIL test_$name (see $log)"
        grep -a "^\[  FAILED  \] [A-Za-z]\|exiting due to" "$log" | cut -c1-200 || true
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
