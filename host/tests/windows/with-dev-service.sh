#!/bin/sh
# Runs a command while the dev service listens on a free loopback port of its own, given to the
# command as VORLANE_DEV_PORT; the service's data lives in a temporary folder.
# Usage: with-dev-service.sh SERVICE TLS_DIR COMMAND [ARGS...]
set -eu
service="${1:?usage: with-dev-service.sh SERVICE TLS_DIR COMMAND...}"
tls="${2:?usage: with-dev-service.sh SERVICE TLS_DIR COMMAND...}"
shift 2
data="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT
"$service" --port 0 --data "$data" --tls "$tls" >"$data/log" 2>&1 </dev/null &
pid=$!
port=""
for _ in $(seq 1 300); do
  port="$(sed -n 's|.*listening on https://127.0.0.1:\([0-9]*\).*|\1|p' "$data/log" | head -n 1)"
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "with-dev-service: the dev service did not start" >&2
  cat "$data/log" >&2
  exit 1
fi
VORLANE_DEV_PORT="$port" "$@"
