#!/bin/sh
# Runs the chat soak against the given build tree (host test variant and dev service built).
# Usage: bench/chat-soak/run.sh [BUILD_DIR] [--minutes N] [--every SECONDS]
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
[ "$#" -gt 0 ] && shift
cmake --build "$build" --target vorlane-desktop-automation vorlane-devservice vorlane_ui
export VORLANE_BUILD="$build" VORLANE_DEV_PORT="$(cat "$build/dev-port")"
exec "$root/tools/with-keyring.sh" node "$root/bench/chat-soak/soak.mjs" "$@"
