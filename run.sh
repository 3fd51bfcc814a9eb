#!/bin/sh
# Installs what the program needs, builds it and starts it.
#   ./run.sh          the program against the service's own hosts
#   ./run.sh --demo   the program against fakes of the whole service on
#                     loopback (log in as 13800138000, password secret)
set -eu
cd "$(dirname "$0")"
demo=0
if [ "${1:-}" = "--demo" ]; then
    demo=1
    shift
fi
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
# The program finds its theme and translations under the working directory.
cd build/bin
if [ "$demo" = 1 ]; then
    exec python3 ../../tools/withfakes.py --demo -- ./zorvikphone "$@"
fi
exec ./zorvikphone "$@"
