#!/bin/sh
# Runs a command with a private HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and
# XDG_RUNTIME_DIR, so that no two tests share a lock, a settings store or a
# database. The directories are removed afterwards unless ZK_KEEP_TESTENV is set.
set -eu
base=$(mktemp -d "${TMPDIR:-/tmp}/zktest.XXXXXX")
mkdir -p "$base/home" "$base/config" "$base/data" "$base/runtime" "$base/cache"
chmod 0700 "$base/runtime"
# ALSA's null device as the default sound device: the program then behaves
# alike on machines with and without a card (without one it tells the user
# at its first sound). Tests of the sound set-ups write their own.
echo 'pcm.!default { type null }' >"$base/home/.asoundrc"
export HOME="$base/home"
export XDG_CONFIG_HOME="$base/config"
export XDG_DATA_HOME="$base/data"
export XDG_RUNTIME_DIR="$base/runtime"
export XDG_CACHE_HOME="$base/cache"
export ZK_TEST_TMP="$base"
cleanup() {
    [ -n "${ZK_KEEP_TESTENV:-}" ] || rm -rf "$base"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
set +e
"$@"
rc=$?
exit $rc
