#!/bin/sh
# Answer latency of an open chat, host against Chromium, on the given build tree.
# Usage: bench/chat-answer/run.sh [BUILD_DIR] [--answers N]
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
[ "$#" -gt 0 ] && shift
cmake --build "$build" --target vorlane-desktop-automation vorlane-devservice vorlane_ui
export VORLANE_BUILD="$build" VORLANE_DEV_PORT="$(cat "$build/dev-port")"
exec "$root/tools/with-keyring.sh" node "$root/bench/chat-answer/measure.mjs" "$@"
