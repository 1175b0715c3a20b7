#!/bin/sh
# Windows programs under wine, in a prefix of the build folder, quietly and without touching
# the desktop's menus.
#   wine.sh run PREFIX PROGRAM [ARGS...]   run one program
#   wine.sh start PREFIX                   a persistent wineserver and one warm-up run (makes the
#                                          prefix on first use), so the tests that follow start fast
#   wine.sh stop PREFIX                    end that wineserver and everything it runs
set -eu
mode="${1:?usage: wine.sh run|start|stop PREFIX ...}"
prefix="${2:?usage: wine.sh run|start|stop PREFIX ...}"
shift 2
mkdir -p "$prefix"
WINEPREFIX="$(cd "$prefix" && pwd)"
export WINEPREFIX
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"
wine=/usr/lib/wine/wine64

case "$mode" in
  run)
    exec "$wine" "$@"
    ;;
  start)
    # Every stream redirected: wine's own helper processes outlive this script and must not
    # hold the test runner's pipes open.
    # A server already kept up for this prefix is fine.
    wineserver -p </dev/null >"$WINEPREFIX/../wineserver.log" 2>&1 || true
    "$wine" cmd.exe /c exit 0 </dev/null >"$WINEPREFIX/../wine-warm-up.log" 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "wine.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
