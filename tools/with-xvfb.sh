#!/bin/sh
# Runs a command inside a fresh Xvfb display and a private D-Bus session bus.
# Usage: tools/with-xvfb.sh <command> [args...]
# VORLANE_XVFB_SCREEN sets the screen (default 1920x1080x24).
set -eu
[ "$#" -gt 0 ] || { echo "usage: $0 <command> [args...]" >&2; exit 2; }

# Xvfb picks a free display number itself and writes it to fd 3 once it listens, so
# parallel runs never race for the same number.
numfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 "${VORLANE_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset 3>"$numfile" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$numfile"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

tries=0
until [ -s "$numfile" ] && display="$(head -n 1 "$numfile")" && [ -n "$display" ] &&
  DISPLAY=":$display" xdpyinfo >/dev/null 2>&1; do
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start" >&2
    exit 1
  fi
  tries=$((tries + 1))
  [ "$tries" -lt 600 ] || { echo "with-xvfb: Xvfb not ready after 60 s" >&2; exit 1; }
  sleep 0.1
done

unset WAYLAND_DISPLAY
export DISPLAY=":$display"
export GDK_BACKEND=x11
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
