#!/bin/sh
# The harness gives every test its own private directories.
set -eu
for d in "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"; do
    case "$d" in "$ZK_TEST_TMP"/*) ;; *) echo "not private: $d"; exit 1 ;; esac
    [ -d "$d" ] || { echo "missing: $d"; exit 1; }
done
mode=$(stat -c %a "$XDG_RUNTIME_DIR")
[ "$mode" = 700 ] || { echo "XDG_RUNTIME_DIR mode $mode"; exit 1; }
echo "1 passed, 0 failed"
