#!/bin/sh
# Makes sure the Debian 12 packages tether builds and runs with are installed.
# As root it installs what is missing; otherwise it prints the exact command and stops.
set -e
PACKAGES="cmake ninja-build g++ pkg-config libsdl2-dev libstb-dev libepoxy-dev \
libbullet-dev libsqlite3-dev libglm-dev nlohmann-json3-dev libgtest-dev libgmock-dev \
libbenchmark-dev fonts-dejavu-core libgl1-mesa-dri libegl-mesa0 libglx-mesa0"
missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = "0" ]; then
    echo "tether: installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
else
    echo "tether needs these Debian packages. Install them with:"
    echo "  sudo apt-get install$missing"
    exit 1
fi
