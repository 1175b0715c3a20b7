#!/bin/sh
# Builds and runs the cookie jar benchmark in the given build tree.
# Usage: bench/cookie-jar/run.sh [BUILD_DIR]
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target vorlane-cookie-jar-bench
exec "$build/bench/cookie-jar/vorlane-cookie-jar-bench"
