#!/bin/sh
# How the program's memory and CPU grow with the size of the phone book and
# of an inherited call log. Not a test. Runs in the set-up of scripts/bench.sh
# (a private Xvfb with a compositor and a tray host), each size with a fresh
# HOME. Options: see scripts/growth.py --help.
#     cmake --build build && scripts/growth.sh
ZK_BENCH_SCRIPT=growth.py exec "$(dirname "$0")/bench.sh" "$@"
