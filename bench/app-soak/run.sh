#!/bin/sh
# Runs the whole-app soak against the given build tree (host test variant and dev service built).
# Usage: bench/app-soak/run.sh [BUILD_DIR] [--minutes N] [--settle M] [--out FILE]
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
[ "$#" -gt 0 ] && shift
cmake --build "$build" --target vorlane-desktop-automation vorlane-devservice vorlane_ui
export VORLANE_BUILD="$build" VORLANE_DEV_PORT="$(cat "$build/dev-port")"
exec "$root/tools/with-keyring.sh" node "$root/bench/app-soak/soak.mjs" "$@"
