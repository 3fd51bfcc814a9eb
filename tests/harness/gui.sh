#!/bin/sh
# Runs a command inside a private Xvfb with a compositor (xcompmgr) and, unless
# --no-tray is given, a tray host (trayer). Waits until the tray selection is
# owned before starting the command, and stops everything by PID afterwards.
set -eu
with_tray=1
if [ "${1:-}" = "--no-tray" ]; then
    with_tray=0
    shift
fi
bin=${ZK_HARNESS_BIN:?ZK_HARNESS_BIN must name the build bin directory}
tmp=${ZK_TEST_TMP:-$(mktemp -d)}

pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    for p in $pids; do
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            kill -0 "$p" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$p" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Xvfb picks a free display and writes its number to the pipe. Several
# servers starting at once may trip over each other's compiled keymap (they
# share its file name) and one of them ends at start-up: it is started again,
# a bounded number of times.
fifo="$tmp/displayfd"
dnum=""
for attempt in 1 2 3 4 5; do
    rm -f "$fifo"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp +extension Composite \
        3>"$fifo" >"$tmp/xvfb.log" 2>&1 &
    xpid=$!
    read -r dnum <"$fifo" || dnum=""
    if [ -n "$dnum" ] && kill -0 "$xpid" 2>/dev/null; then
        pids="$xpid"
        break
    fi
    wait "$xpid" 2>/dev/null || true
    dnum=""
    echo "gui.sh: Xvfb ended at start (attempt $attempt):" >&2
    tail -n 3 "$tmp/xvfb.log" >&2
done
if [ -z "$dnum" ]; then
    echo "gui.sh: Xvfb could not be started" >&2
    exit 1
fi
export DISPLAY=":$dnum"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

xcompmgr >"$tmp/xcompmgr.log" 2>&1 &
pids="$! $pids"

if [ "$with_tray" = 1 ]; then
    trayer --edge top --align right --widthtype request --height 24 \
        >"$tmp/trayer.log" 2>&1 &
    pids="$! $pids"
    "$bin/zk-trayowner" 15000
fi

set +e
"$@"
rc=$?
exit $rc
