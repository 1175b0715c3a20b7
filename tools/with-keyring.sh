#!/bin/sh
# Runs a command against a real Secret Service: a private D-Bus session with
# gnome-keyring started and unlocked, HOME and the XDG folders in a temporary
# directory that is removed afterwards.
# Usage: with-keyring.sh COMMAND [ARG...]
set -eu
if [ "$#" -eq 0 ]; then
  echo "usage: with-keyring.sh COMMAND [ARG...]" >&2
  exit 2
fi

if [ -z "${VORLANE_KEYRING_INNER:-}" ]; then
  tmp="$(mktemp -d "${TMPDIR:-/tmp}/vorlane-keyring.XXXXXX")"
  trap 'rm -rf "$tmp"' EXIT INT TERM
  mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/runtime"
  chmod 700 "$tmp/runtime"
  status=0
  env HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
    XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime" VORLANE_KEYRING_INNER=1 \
    dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi

# Inside the private session: an unlocked login keyring. gnome-keyring only
# creates it for a non-empty password; this one guards a throwaway folder.
eval "$(printf 'vorlane-test' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
daemon_pid="${GNOME_KEYRING_PID:-}"
status=0
"$@" || status=$?
if [ -n "$daemon_pid" ]; then kill "$daemon_pid" 2>/dev/null || true; fi
exit "$status"
