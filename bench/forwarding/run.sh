#!/bin/sh
# Builds and runs the forwarding benchmark in the given build tree.
# Usage: bench/forwarding/run.sh [BUILD_DIR]
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target vorlane-forwarding-bench
exec "$build/bench/forwarding/vorlane-forwarding-bench"
