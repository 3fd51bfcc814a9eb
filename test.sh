#!/bin/sh
# Installs what the program and its tests need, builds everything and runs the
# whole suite through ctest. Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")"
./scripts/install-deps.sh --tests
JOBS=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"

# The code without Qt is built a second time with AddressSanitizer and
# UndefinedBehaviorSanitizer and its tests run there too.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=ON \
    -DZK_WITH_QT=OFF >/dev/null
cmake --build build-asan -j "$JOBS"

status=0
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 600) || status=1
(cd build-asan && ctest --output-on-failure -j "$JOBS" --timeout 600) || status=1
exit $status
