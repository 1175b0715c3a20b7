#!/bin/sh
# Starts the dev service (unless one already answers) and opens the app against it.
# Without a display that answers, the app runs in Xvfb and a screenshot of it is refreshed
# every few seconds. The dev service started here ends with the app; Ctrl+C ends both.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
port="$(cat "$build/dev-port" 2>/dev/null || echo 43117)"
service="$build/devservice/vorlane-devservice"
host="$build/host/vorlane-desktop"
log="$build/devservice.log"

# What this script started and must end: the dev service, and the app or the process
# group of the virtual display with everything in it.
service_pid=""
app_pid=""
app_group=""
stop_all() {
  # The shell's own kill takes no process group; procps' does.
  if [ -n "$app_group" ]; then env kill -TERM -- "-$app_group" 2>/dev/null || true; fi
  if [ -n "$app_pid" ]; then kill -TERM "$app_pid" 2>/dev/null || true; fi
  if [ -n "$service_pid" ]; then kill -TERM "$service_pid" 2>/dev/null || true; fi
  # Waiting frees the port before the terminal is handed back.
  for p in $app_pid $service_pid; do wait "$p" 2>/dev/null || true; done
  app_pid=""
  app_group=""
  service_pid=""
}
trap stop_all EXIT
trap 'echo "run: stopping the app and the dev service"; exit 130' INT
trap 'exit 143' TERM HUP

ca="$build/devservice/tls/ca.pem"
if curl -s --cacert "$ca" --max-time 2 "https://127.0.0.1:$port/dev/health" >/dev/null 2>&1; then
  echo "run: this build's dev service already answers on port $port; using it (it keeps running after the app)"
elif curl -sk --max-time 2 "https://127.0.0.1:$port/dev/health" >/dev/null 2>&1; then
  echo "run: port $port is held by a dev service from another build, which this app does not trust; stop it first" >&2
  exit 1
else
  "$service" --port "$port" >"$log" 2>&1 &
  service_pid=$!
  ready=""
  for _ in $(seq 1 100); do
    if curl -s --cacert "$ca" --max-time 1 "https://127.0.0.1:$port/dev/health" >/dev/null 2>&1; then
      ready=1
      break
    fi
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$ready" ]; then
    echo "run: the dev service did not start; see $log" >&2
    exit 1
  fi
  echo "run: dev service on https://127.0.0.1:$port (log: $log; SMS codes are printed there)"
  echo "run: mobile-app simulator for QR sign-in: https://127.0.0.1:$port/app/"
fi

# A display counts only when it answers: a DISPLAY left over from a closed session
# would make the app fail to open a window.
display_answers() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    case "$WAYLAND_DISPLAY" in
    /*) socket="$WAYLAND_DISPLAY" ;;
    *) socket="${XDG_RUNTIME_DIR:-/nonexistent}/$WAYLAND_DISPLAY" ;;
    esac
    [ -S "$socket" ] && return 0
  fi
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

if display_answers; then
  echo "run: the app opens on ${WAYLAND_DISPLAY:-$DISPLAY}; close its window or press Ctrl+C here to stop it and the dev service"
  # In the background the app ignores Ctrl+C; the trap above ends it and the service together.
  "$host" &
  app_pid=$!
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  exit "$status"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run: the display ${WAYLAND_DISPLAY:-$DISPLAY} does not answer; using a virtual display instead"
fi

# Headless: a virtual display, a private session bus with its own keyring,
# and screenshots. The keyring and the cookie jar live in the build folder so
# the session survives between runs without touching the user's own keyring.
shot="$build/vorlane-window.png"
home="$build/run-home"
mkdir -p "$home/data" "$home/runtime"
chmod 700 "$home" "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime"
unset DISPLAY WAYLAND_DISPLAY
# A process group of its own, so one signal ends Xvfb, the bus, the keyring and the app.
setsid "$root/tools/with-xvfb.sh" sh -c '
  # gnome-keyring only creates a keyring for a non-empty password; this one
  # guards a throwaway folder inside the build tree.
  eval "$(printf vorlane-run | gnome-keyring-daemon --unlock --components=secrets)"
  "$1" &
  app=$!
  echo "run: no display found; the app runs in the virtual display $DISPLAY (Xvfb)."
  echo "run: a screenshot of its window is written to $2 every 5 seconds."
  echo "run: press Ctrl+C here to stop the app and the dev service."
  while kill -0 "$app" 2>/dev/null; do
    sleep 5
    import -window root "$2.tmp.png" 2>/dev/null && mv "$2.tmp.png" "$2"
  done
  wait "$app"
' run "$host" "$shot" &
app_pid=$!
app_group=$app_pid
status=0
wait "$app_pid" || status=$?
app_pid=""
exit "$status"
