#!/bin/sh
# Start-up, memory and CPU figures of the program, side by side with the
# softphones installed on this machine (twinkle, linphone, baresip; none is
# needed). Not a test. Runs in a private Xvfb with a compositor and a tray
# host, every program with a fresh HOME. Options: see scripts/bench.py --help.
#     cmake --build build && scripts/bench.sh [--runs 5]
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${ZK_BUILD_DIR:-$src/build}
for f in zorvikphone enginectl zk-trayowner; do
    if [ ! -x "$build/bin/$f" ]; then
        echo "bench: $build/bin/$f is missing; build first (cmake --build build)" >&2
        exit 2
    fi
done
export ZK_HARNESS_BIN="$build/bin" ZK_SOURCE_DIR="$src"
# The peers reach the display by its socket file, from a network namespace
# of their own; where other X servers come and go (tests in network
# namespaces of their own may take the same display number), that file may
# be another server's. The run's X sockets go in a folder of its own.
if [ -z "${ZK_BENCH_OWN_X:-}" ] && unshare -rm true 2>/dev/null; then
    export ZK_BENCH_OWN_X=1
    exec unshare -rm sh -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec "$0" "$@"' "$0" "$@"
fi
# scripts/growth.sh runs its own script in the same set-up.
exec "$src/tests/harness/testenv.sh" "$src/tests/harness/gui.sh" \
    python3 "$src/scripts/${ZK_BENCH_SCRIPT:-bench.py}" "$@"
