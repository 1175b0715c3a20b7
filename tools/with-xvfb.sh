#!/bin/sh
# Runs a command inside a fresh Xvfb display and a private D-Bus session bus.
# Usage: tools/with-xvfb.sh <command> [args...]
set -eu
[ "$#" -gt 0 ] || { echo "usage: $0 <command> [args...]" >&2; exit 2; }

# A display number nobody uses: no lock file and no socket.
display=""
for n in $(seq 90 189); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=$n
    break
  fi
done
[ -n "$display" ] || { echo "with-xvfb: no free display number" >&2; exit 1; }

Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Ready when the server answers; give a slow machine time, but fail if Xvfb died.
tries=0
until DISPLAY=":$display" xdpyinfo >/dev/null 2>&1; do
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "with-xvfb: Xvfb :$display did not start" >&2
    exit 1
  fi
  tries=$((tries + 1))
  [ "$tries" -lt 600 ] || { echo "with-xvfb: Xvfb :$display not ready" >&2; exit 1; }
  sleep 0.1
done

unset WAYLAND_DISPLAY
export DISPLAY=":$display"
export GDK_BACKEND=x11
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
