#!/bin/sh
# Runs every suite registered with CTest: C++ units, host under Xvfb, vault
# against a real Secret Service, page units and the end-to-end runs.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
exec ctest --test-dir "$build" --output-on-failure --timeout 1200
