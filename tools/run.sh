#!/bin/sh
# Starts the dev service (unless one already answers) and opens the app against it.
# Without a display the app runs in Xvfb and a screenshot of it is refreshed every few seconds.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
port="$(cat "$build/dev-port" 2>/dev/null || echo 43117)"
service="$build/devservice/vorlane-devservice"
host="$build/host/vorlane-desktop"
log="$build/devservice.log"

pids=""
cleanup() { for p in $pids; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

ca="$build/devservice/tls/ca.pem"
if curl -s --cacert "$ca" --max-time 2 "https://127.0.0.1:$port/dev/health" >/dev/null 2>&1; then
  echo "run: this build's dev service already answers on port $port; using it"
elif curl -sk --max-time 2 "https://127.0.0.1:$port/dev/health" >/dev/null 2>&1; then
  echo "run: port $port is held by a dev service from another build, which this app does not trust; stop it first" >&2
  exit 1
else
  "$service" --port "$port" >"$log" 2>&1 &
  pids="$pids $!"
  for _ in $(seq 1 100); do
    curl -s --cacert "$ca" --max-time 1 "https://127.0.0.1:$port/dev/health" >/dev/null 2>&1 && break
    sleep 0.2
  done
  echo "run: dev service on https://127.0.0.1:$port (log: $log; SMS codes are printed there)"
  echo "run: mobile-app simulator for QR sign-in: https://127.0.0.1:$port/app/"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$host"
  exit 0
fi

# Headless: a virtual display, a private session bus with its own keyring,
# and screenshots. The keyring and the cookie jar live in the build folder so
# the session survives between runs without touching the user's own keyring.
shot="$build/vorlane-window.png"
home="$build/run-home"
mkdir -p "$home/data" "$home/runtime"
chmod 700 "$home" "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime"
exec "$root/tools/with-xvfb.sh" sh -c '
  # gnome-keyring only creates a keyring for a non-empty password; this one
  # guards a throwaway folder inside the build tree.
  eval "$(printf vorlane-run | gnome-keyring-daemon --unlock --components=secrets)"
  "$1" &
  app=$!
  echo "run: no display found; the app runs in a virtual display."
  echo "run: a screenshot of its window is written to $2 every 5 seconds (Ctrl+C stops)."
  while kill -0 "$app" 2>/dev/null; do
    sleep 5
    import -window root "$2.tmp.png" 2>/dev/null && mv "$2.tmp.png" "$2"
  done
' run "$host" "$shot"
