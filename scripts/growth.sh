#!/bin/sh
# How the program's memory and CPU grow with the size of the phone book and
# of an inherited call log. Not a test. Runs in a private Xvfb with a
# compositor and a tray host, each size with a fresh HOME. Options: see
# scripts/growth.py --help.
#     cmake --build build && scripts/growth.sh
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$src/build}
for f in zorvikphone zk-trayowner; do
    if [ ! -x "$build/bin/$f" ]; then
        echo "growth: $build/bin/$f is missing; build first (cmake --build build)" >&2
        exit 2
    fi
done
export ZK_HARNESS_BIN="$build/bin" ZK_SOURCE_DIR="$src"
exec "$src/tests/harness/testenv.sh" "$src/tests/harness/gui.sh" \
    python3 "$src/scripts/growth.py" "$@"
