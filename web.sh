#!/bin/sh
# Builds tether for the browser (WebAssembly, WebGL2) into build/web/ and serves it on 127.0.0.1.
#   ./web.sh            build, then serve (the address is printed; Ctrl-C stops it)
#   ./web.sh build      build only
#   ./web.sh test       build, then play the first level by touch in headless Chromium, offline too
#   ./web.sh bench      build, then time the page's load on emulated links (first and repeat visits)
#   ./web.sh unit       the engine's and the game's unit tests, built the same way, run under node
# The libraries are built once from Debian's source packages into build/web-deps/ (scripts/web-deps.sh).
# PORT picks the port to serve on (default 8080); JOBS=N compiles on N cores (default: all of them);
# VERBOSE=1 shows the build's own output (otherwise it goes to build/web-logs/).
set -e
cd "$(dirname "$0")"
mode=${1:-serve}
case "$mode" in
serve | build | test | bench | unit) ;;
*)
    echo "usage: ./web.sh [build|test|bench|unit]" >&2
    exit 2
    ;;
esac
JOBS=${JOBS:-$(nproc)}
export JOBS VERBOSE
LOGS=build/web-logs
mkdir -p "$LOGS"

# stage "what it does" "how long a first run takes" LOG command...: one line for the stage, its time at
# the end of the line; the command's output goes to LOG (to the terminal too with VERBOSE=1). On a
# failure the end of the log is shown.
stage() {
    what=$1
    first=$2
    log=$3
    shift 3
    start=$(date +%s)
    if [ "$VERBOSE" = 1 ]; then
        echo "tether: $what (first run: $first)"
        "$@" || { echo "tether: failed: $what" >&2; exit 1; }
        echo "tether: done in $(($(date +%s) - start)) s"
    else
        printf 'tether: %s (first run: %s) ... ' "$what" "$first"
        if "$@" >"$log" 2>&1; then
            echo "$(($(date +%s) - start)) s"
        else
            echo "FAILED"
            echo "--- the end of $log ---" >&2
            tail -n 40 "$log" >&2
            exit 1
        fi
    fi
}

# --- Debian packages -------------------------------------------------------------------------------
PACKAGES="emscripten cmake ninja-build dpkg-dev tcl xz-utils libstb-dev fonttools"
case "$mode" in test | bench) PACKAGES="$PACKAGES chromium" ;; esac
command -v npm >/dev/null 2>&1 || case "$mode" in test | bench) PACKAGES="$PACKAGES npm" ;; esac
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
# apt-get source needs the archive's source entries beside its binary ones: a copy of the Debian
# entries as deb-src, in either of apt's two formats.
need_src=0
if ./scripts/web-deps.sh --needed && ! grep -rqs "^Types:.*deb-src" /etc/apt/sources.list.d/ && ! grep -rqs "^deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    need_src=1
fi
add_sources() {
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >/etc/apt/sources.list.d/tether-deb-src.sources
    else
        sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list >/etc/apt/sources.list.d/tether-deb-src.list
    fi
}
install_packages() {
    export DEBIAN_FRONTEND=noninteractive
    [ "$need_src" = 1 ] && add_sources
    apt-get update -qq
    if [ -n "$missing" ]; then
        # shellcheck disable=SC2086
        apt-get install -y -qq --no-install-recommends $missing
    fi
}
if [ -n "$missing" ] || [ "$need_src" = 1 ]; then
    if [ "$(id -u)" != "0" ]; then
        echo "tether's web build needs, as root:"
        [ "$need_src" = 1 ] && echo "  deb-src entries for the Debian archive in /etc/apt/sources.list.d/ (a copy of its deb entries)"
        echo "  sudo apt-get update && sudo apt-get install$missing"
        exit 1
    fi
    what="installing Debian packages:${missing:- none}"
    [ "$need_src" = 1 ] && what="$what (and the archive's source entries)"
    stage "$what" "a few minutes" "$LOGS/packages.log" install_packages
fi

# --- libraries, then the game ----------------------------------------------------------------------
export NODE_PATH=/usr/share/nodejs  # emcc's optimising link needs acorn
if [ "$mode" = unit ]; then
    exec ./scripts/web-unit.sh
fi
if ./scripts/web-deps.sh --needed; then
    stage "building the libraries (SDL2, Bullet, SQLite) from Debian's sources into build/web-deps/" \
        "about 3 min on 2 cores, once" "$LOGS/deps.log" ./scripts/web-deps.sh
fi
OUT=build/web
B=build/web-cmake
# An older layout's build folder and unhashed files, which the server would otherwise publish.
rm -rf "$OUT/cmake" "$OUT/tether.js" "$OUT/tether.wasm" "$OUT/tether.data"
build_game() {
    if [ ! -f "$B/build.ninja" ]; then
        emcmake cmake -S . -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTETHER_TESTS=OFF \
            -DTETHER_BENCH=OFF -DTETHER_WEB_OUTPUT_DIR="$(pwd)/$OUT"
    fi
    cmake --build "$B" --target tether_web -j "$JOBS"
}
stage "compiling the game with emscripten and publishing it to $OUT/" "about 2 min on 2 cores" \
    "$LOGS/build.log" build_game

# playwright-core drives the Debian chromium; it never downloads a browser of its own.
TOOLS=build/web-tools
tools() {
    if [ ! -f "$TOOLS/node_modules/playwright-core/package.json" ]; then
        mkdir -p "$TOOLS"
        stage "installing playwright-core from npm into $TOOLS/" "under a minute" "$LOGS/npm.log" \
            npm install --no-audit --no-fund --prefix "$TOOLS" playwright-core@1.55.0
    fi
    NODE_PATH="$(pwd)/$TOOLS/node_modules"
    export NODE_PATH
}

case "$mode" in
build) ;;
serve) exec node scripts/web-serve.cjs "$OUT" "${PORT:-8080}" ;;
bench)
    tools
    echo "tether: loading the page on emulated links, a first and a repeat visit each (about 2 min)"
    exec node scripts/web-bench.cjs "$OUT"
    ;;
test)
    tools
    echo "tether: playing the page in headless Chromium (under a minute)"
    rc=0
    node scripts/web-test.cjs "$OUT" || rc=1
    node scripts/web-test-ship.cjs "$OUT" || rc=1
    exit $rc
    ;;
esac
