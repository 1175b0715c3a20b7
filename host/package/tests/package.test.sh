#!/bin/sh
# Unpacks the package into a throwaway root, checks what it holds, validates the desktop entry
# and the metainfo, then starts the installed executable in a virtual display: its window must
# show with the title and the window class that the desktop entry names, and close cleanly.
# Usage: package.test.sh DEB VERSION X11_CLOSE_TOOL
set -eu
deb="$1"
version="$2"
close_tool="$3"
here="$(cd "$(dirname "$0")" && pwd)"
tools="$here/../../../tools"
app_id=com.vorlane.desktop
title='Vorlane · 沃岚'

tmp="$(mktemp -d "${TMPDIR:-/tmp}/vorlane-package.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}

[ -f "$deb" ] || fail "no package at $deb"
[ "$(dpkg-deb --field "$deb" Package)" = vorlane-desktop ] || fail "wrong package name"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "version is not $version"
# Dependencies are those of the linked libraries, with their versions.
depends="$(dpkg-deb --field "$deb" Depends)"
echo "Depends: $depends"
for lib in libgtk-4-1 libwebkitgtk-6.0-4 libsecret-1-0 libcurl4 libbrotli1 libc6; do
  echo "$depends" | grep -Eq "(^|, )$lib( \(>= [^)]+\))?(,|$)" || fail "Depends lacks $lib"
done

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
bin="$root/usr/bin/vorlane-desktop"

# One executable file, stripped.
executables="$(cd "$root" && find . -type f -perm /111 | sort)"
[ "$executables" = "./usr/bin/vorlane-desktop" ] || fail "executable files: $executables"
if readelf -S --wide "$bin" | grep -Eq '\.(symtab|debug_[a-z]+) '; then fail "the executable is not stripped"; fi

entry="$root/usr/share/applications/$app_id.desktop"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
desktop-file-validate "$entry"
appstreamcli validate --no-net "$metainfo"
grep -qx "Exec=vorlane-desktop" "$entry" || fail "the entry does not start vorlane-desktop"
grep -qx "Icon=$app_id" "$entry" || fail "the entry's icon is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
wm_class="$(sed -n 's/^StartupWMClass=//p' "$entry")"

icons="$root/usr/share/icons/hicolor"
grep -q '<svg' "$icons/scalable/apps/$app_id.svg" || fail "no scalable icon"
for size in 16 24 32 48 64 128 256 512; do
  png="$icons/${size}x${size}/apps/$app_id.png"
  [ "$(identify -format '%m %wx%h' "$png")" = "PNG ${size}x${size}" ] || fail "$png is not a ${size}px PNG"
  # Drawn, not blank: the logo's green and white both show.
  [ "$(identify -format '%k' "$png")" -gt 8 ] || fail "$png is nearly blank"
done

# The installed executable, from the throwaway root, in a virtual display with empty folders.
mkdir -p "$tmp/home" "$tmp/data" "$tmp/cache" "$tmp/config"
HOME="$tmp/home" XDG_DATA_DIRS="$root/usr/share:/usr/share" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" XDG_CONFIG_HOME="$tmp/config" \
  "$tools/with-xvfb.sh" sh -c '
  bin="$1" title="$2" wm_class="$3" close_tool="$4"
  "$bin" 2>"$HOME/app.log" &
  app=$!
  shown=""
  for _ in $(seq 1 300); do
    kill -0 "$app" 2>/dev/null || break
    # xwininfo lists each window with its class, ("instance" "Class"), and its size.
    window="$(xwininfo -root -tree | grep -F "\"$wm_class\"" | grep -E " [0-9]{3,}x[0-9]{3,}\+" | head -n 1)"
    if [ -n "$window" ]; then
      shown=1
      break
    fi
    sleep 0.2
  done
  if [ -z "$shown" ]; then
    echo "package test: no window of class $wm_class; windows:" >&2
    xwininfo -root -tree >&2 || true
    cat "$HOME/app.log" >&2
    kill "$app" 2>/dev/null || true
    exit 1
  fi
  # The icon theme of the installed files gives the window its icon.
  if xprop -id "$(echo "$window" | awk "{print \$1}")" _NET_WM_ICON | grep -q "not found"; then
    echo "package test: the window has no icon" >&2
    kill "$app"
    exit 1
  fi
  tries=0
  until "$close_tool" "$title" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || { echo "package test: no window titled $title" >&2; kill "$app"; exit 1; }
    sleep 0.2
  done
  status=0
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || { echo "package test: the app ended with $status" >&2; cat "$HOME/app.log" >&2; exit 1; }
' package-test "$bin" "$title" "$wm_class" "$close_tool"
echo "package test: $deb installs, validates and starts"
