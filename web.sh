#!/bin/sh
# Builds tether for the browser (WebAssembly, WebGL2) into build/web/ and serves it on 127.0.0.1.
#   ./web.sh            build, then serve (the address is printed; Ctrl-C stops it)
#   ./web.sh build      build only
#   ./web.sh test       build, then play the first level by touch in headless Chromium
#   ./web.sh unit       the engine's and the game's unit tests, built the same way, run under node
# The libraries are built once from Debian's source packages into build/web-deps/ (scripts/web-deps.sh).
# PORT picks the port to serve on (default 8080).
set -e
cd "$(dirname "$0")"
mode=${1:-serve}
case "$mode" in
serve | build | test | unit) ;;
*)
    echo "usage: ./web.sh [build|test|unit]" >&2
    exit 2
    ;;
esac

# --- Debian packages -------------------------------------------------------------------------------
PACKAGES="emscripten cmake ninja-build dpkg-dev tcl xz-utils libstb-dev"
[ "$mode" = test ] && PACKAGES="$PACKAGES chromium"
command -v npm >/dev/null 2>&1 || { [ "$mode" = test ] && PACKAGES="$PACKAGES npm"; }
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
if [ -n "$missing" ] || [ "$need_src" = 1 ]; then
    if [ "$(id -u)" != "0" ]; then
        echo "tether's web build needs, as root:"
        [ "$need_src" = 1 ] && echo "  deb-src entries for the Debian archive in /etc/apt/sources.list.d/ (a copy of its deb entries)"
        echo "  sudo apt-get update && sudo apt-get install$missing"
        exit 1
    fi
    if [ "$need_src" = 1 ]; then
        echo "tether: adding the Debian archive's source entries to /etc/apt/sources.list.d/"
        add_sources
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    if [ -n "$missing" ]; then
        echo "tether: installing:$missing"
        # shellcheck disable=SC2086
        apt-get install -y -qq --no-install-recommends $missing >/dev/null
    fi
fi

# --- libraries, then the game ----------------------------------------------------------------------
export NODE_PATH=/usr/share/nodejs  # emcc's optimising link needs acorn
./scripts/web-deps.sh
if [ "$mode" = unit ]; then
    exec ./scripts/web-unit.sh
fi
OUT=build/web
if [ ! -f "$OUT/cmake/build.ninja" ]; then
    emcmake cmake -S . -B "$OUT/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTETHER_TESTS=OFF \
        -DTETHER_BENCH=OFF -DTETHER_WEB_OUTPUT_DIR="$(pwd)/$OUT" >/dev/null
fi
cmake --build "$OUT/cmake" --target tether

case "$mode" in
build) ;;
serve) exec node scripts/web-serve.cjs "$OUT" "${PORT:-8080}" ;;
test)
    # playwright-core drives the Debian chromium; it never downloads a browser of its own.
    TOOLS=build/web-tools
    if [ ! -f "$TOOLS/node_modules/playwright-core/package.json" ]; then
        mkdir -p "$TOOLS"
        npm install --silent --no-audit --no-fund --prefix "$TOOLS" playwright-core@1.55.0 >/dev/null
    fi
    NODE_PATH="$(pwd)/$TOOLS/node_modules" exec node scripts/web-test.cjs "$OUT"
    ;;
esac
