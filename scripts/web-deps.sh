#!/bin/sh
# Builds the web build's libraries from Debian's source packages with emscripten, once, into
# build/web-deps/prefix (include/, lib/). Each library is rebuilt only when its stamp is missing, so a
# warm run costs nothing; delete build/web-deps to start over.
#
# emscripten's own ports download from the internet, so none is used; OpenAL is emscripten's built-in
# one (-lopenal at link time). glm, nlohmann-json and the stb image and font headers are header-only:
# their Debian headers are copied (the stb ones alone, so no other host header reaches emcc).
# JOBS=N: at most N compilers at once (default: one per core). Each step's output goes to
# build/web-deps/logs/; VERBOSE=1 prints it as well once the step is done.
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
DEPS=$ROOT/build/web-deps
PREFIX=$DEPS/prefix
SRC=$DEPS/src
STAMPS=$DEPS/stamps
LOGS=$DEPS/logs
mkdir -p "$PREFIX/include" "$PREFIX/lib" "$SRC" "$STAMPS" "$LOGS"
export NODE_PATH=/usr/share/nodejs
JOBS=${JOBS:-$(nproc)}
CFLAGS_WEB="-O2"

# Source package versions, pinned: the newest security update may have no source in the archive.
V_SDL2=2.26.5+dfsg-1
V_BULLET=3.24+dfsg-2
V_SQLITE=3.40.1-2+deb12u2
V_GTEST=1.12.1-0.2

done_stamp() { [ -f "$STAMPS/$1" ]; }

# --needed: exits 0 when something is left to build (web.sh then makes sure apt-get source works).
if [ "$1" = "--needed" ]; then
    for s in sdl2-$V_SDL2 bullet-$V_BULLET sqlite-$V_SQLITE; do
        done_stamp "$s" || exit 0
    done
    exit 1
fi
mark() { touch "$STAMPS/$1"; }

# Unpacks a source package into $SRC (once) and prints its folder.
fetch() {
    pkg=$1
    ver=$2
    upstream=${ver#*:}
    upstream=${upstream%-*}
    dir="$SRC/$pkg-$upstream"
    if [ ! -d "$dir" ]; then
        (cd "$SRC" && apt-get source -qq "$pkg=$ver" >"$LOGS/fetch-$pkg.log" 2>&1) || {
            echo "web-deps: apt-get source $pkg=$ver failed (see $LOGS/fetch-$pkg.log)" >&2
            exit 1
        }
    fi
    echo "$dir"
}

# Compiles each C or C++ file given into one static library: emcc lib.a file...
compile_lib() {
    lib=$1
    shift
    objdir="$DEPS/obj/$(basename "$lib" .a)"
    rm -rf "$objdir"
    mkdir -p "$objdir"
    objs=""
    for f in "$@"; do
        objs="$objs $objdir/$(basename "$f").o"
    done
    printf '%s\n' "$@" |
        xargs -P "$JOBS" -I{} sh -c 'emcc '"$CFLAGS_WEB $EXTRA"' -c "{}" -o "'"$objdir"'/$(basename "{}").o"'
    rm -f "$lib"
    # shellcheck disable=SC2086
    emar rcs "$lib" $objs
}

build_sdl2() {
    done_stamp sdl2-$V_SDL2 && return 0
    d=$(fetch libsdl2 $V_SDL2)
    # SDL's configure runs its checks one at a time under emcc (minutes): its build folder is kept, so
    # this happens once per cache.
    emcmake cmake -S "$d" -B "$DEPS/obj/sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="$CFLAGS_WEB" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF \
        >"$LOGS/sdl2.log" 2>&1
    cmake --build "$DEPS/obj/sdl2" --target install -j "$SDL_JOBS" >>"$LOGS/sdl2.log" 2>&1
    mark sdl2-$V_SDL2
}

build_bullet() {
    done_stamp bullet-$V_BULLET && return 0
    d=$(fetch bullet $V_BULLET)
    EXTRA="-I$d/src -fno-exceptions"
    for part in LinearMath BulletCollision BulletDynamics; do
        compile_lib "$PREFIX/lib/lib$part.a" "$d/src/bt${part}All.cpp"
    done
    mkdir -p "$PREFIX/include/bullet"
    (cd "$d/src" && find LinearMath BulletCollision BulletDynamics -name '*.h' | tar cf - -T - | tar xf - -C "$PREFIX/include/bullet" &&
        cp ./*.h "$PREFIX/include/bullet/")
    mark bullet-$V_BULLET
}

build_sqlite() {
    done_stamp sqlite-$V_SQLITE && return 0
    d=$(fetch sqlite3 $V_SQLITE)
    # The source package has no amalgamation: the host build makes it (needs tclsh).
    if [ ! -f "$DEPS/obj/sqlite-host/sqlite3.c" ]; then
        mkdir -p "$DEPS/obj/sqlite-host"
        (cd "$DEPS/obj/sqlite-host" && "$d/configure" --disable-tcl >"$LOGS/sqlite.log" 2>&1 &&
            make sqlite3.c >>"$LOGS/sqlite.log" 2>&1)
    fi
    # Exclusive locking: the write-ahead log then keeps its index in memory, not in a shared-memory file
    # (there is only ever one connection in the page).
    EXTRA="-DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_LOCKING_MODE=1"
    compile_lib "$PREFIX/lib/libsqlite3.a" "$DEPS/obj/sqlite-host/sqlite3.c"
    cp "$DEPS/obj/sqlite-host/sqlite3.h" "$PREFIX/include/"
    mark sqlite-$V_SQLITE
}

# Only for the engine's unit tests under node (./web.sh unit).
build_gtest() {
    done_stamp gtest-$V_GTEST && return 0
    d=$(fetch googletest $V_GTEST)
    emcmake cmake -S "$d" -B "$DEPS/obj/gtest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE="$CFLAGS_WEB" -DCMAKE_INSTALL_PREFIX="$PREFIX" -Dgtest_disable_pthreads=ON \
        -DBUILD_GMOCK=ON >"$LOGS/gtest.log" 2>&1
    cmake --build "$DEPS/obj/gtest" --target install -j "$JOBS" >>"$LOGS/gtest.log" 2>&1
    mark gtest-$V_GTEST
}

copy_headers() {
    for h in glm nlohmann; do
        [ -d "$PREFIX/include/$h" ] || cp -r "/usr/include/$h" "$PREFIX/include/$h"
    done
    mkdir -p "$PREFIX/include/stb"
    for h in stb_truetype.h stb_image.h stb_image_write.h; do
        cp -p "/usr/include/stb/$h" "$PREFIX/include/stb/$h"
    done
}

# Runs a build step, its output in its own log: in the background when there are cores to spare
# (`wait_all` then fails on any failure), otherwise at once.
PIDS=""
bg() {
    if [ "$JOBS" -ge 3 ]; then
        ("$@") >"$LOGS/$1.out" 2>&1 &
        PIDS="$PIDS $!:$1"
    else
        ("$@") >"$LOGS/$1.out" 2>&1 || {
            echo "web-deps: $1 failed; see $LOGS/" >&2
            cat "$LOGS/$1.out" >&2
            exit 1
        }
        PIDS="$PIDS done:$1"
    fi
}
wait_all() {
    failed=0
    for p in $PIDS; do
        if [ "${p%%:*}" != "done" ] && ! wait "${p%%:*}"; then
            echo "web-deps: ${p#*:} failed; see $LOGS/" >&2
            cat "$LOGS/${p#*:}.out" >&2
            failed=1
        fi
        if [ "$VERBOSE" = 1 ]; then
            cat "$LOGS/${p#*:}.out" "$LOGS/"*"${p#*:build_}"*.log 2>/dev/null || true
        fi
    done
    PIDS=""
    [ "$failed" = 0 ]
}

# --tests: GoogleTest as well, after everything else.
[ "$1" = "--tests" ] && with_tests=1 || with_tests=0
copy_headers
# SDL2 is the long pole; the others (one compiler each) are built beside it, on the cores left.
if [ "$JOBS" -ge 3 ]; then SDL_JOBS=$((JOBS - 2)); else SDL_JOBS=$JOBS; fi
bg build_sdl2
bg build_bullet
bg build_sqlite
wait_all
[ "$with_tests" = 0 ] || build_gtest
