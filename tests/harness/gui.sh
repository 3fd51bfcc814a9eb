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

# Xvfb picks a free display and writes its number to the pipe.
fifo="$tmp/displayfd"
rm -f "$fifo"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp +extension Composite \
    3>"$fifo" >"$tmp/xvfb.log" 2>&1 &
pids="$!"
read -r dnum <"$fifo"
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
