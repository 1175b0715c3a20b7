#!/bin/sh
# Installs the Debian packages and the page's npm packages that are missing.
# Usage: setup.sh [--windows]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"

# --windows: also what the Windows build and its tests under wine need.
lists="$root/tools/debian-packages.txt"
if [ "${1:-}" = "--windows" ]; then
  lists="$lists $root/tools/debian-packages-windows.txt"
fi

missing=""
# shellcheck disable=SC2086
for pkg in $(grep -hv '^#' $lists); do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing="$missing nodejs npm"
fi

if [ -n "$missing" ]; then
  echo "setup: installing Debian packages:$missing"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi

node_major="$(node -p 'process.versions.node.split(".")[0]')"
if [ "$node_major" -lt 20 ]; then
  echo "setup: Node.js 20 or newer is needed (found $(node --version))" >&2
  exit 1
fi

stamp="$root/ui/node_modules/.vorlane-installed"
if [ ! -f "$stamp" ] || [ "$root/ui/package-lock.json" -nt "$stamp" ]; then
  echo "setup: npm ci in ui/"
  (cd "$root/ui" && npm ci --no-audit --no-fund)
  touch "$stamp"
fi
