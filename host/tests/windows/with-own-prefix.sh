#!/bin/sh
# Runs one Windows program in a wine prefix of its own, with a wineserver that starts and ends
# with it, so the prefix's desktop is on this command's display.
# Usage: with-own-prefix.sh WINE_SH PREFIX PROGRAM [ARGS...]
set -eu
wine_sh="$1"
prefix="$2"
shift 2
"$wine_sh" stop "$prefix"
status=0
"$wine_sh" run "$prefix" "$@" || status=$?
"$wine_sh" stop "$prefix"
exit "$status"
