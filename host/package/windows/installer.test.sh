#!/bin/sh
# The installer's round trip under wine: a silent install puts the program, its Start-menu
# shortcut and its uninstall entry in place; a silent uninstall takes them away and keeps the
# user's data; asked with /PURGE, it takes the data too.
# Usage: installer.test.sh WINE_SH PREFIX INSTALLER
set -eu
wine_sh="$1"
prefix="$2"
installer="$3"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.vorlane.desktop'

fail() {
  echo "installer test: $*" >&2
  exit 1
}
user_dir() { ls -d "$prefix"/drive_c/users/*/AppData/Local/.. 2>/dev/null | grep -v /Public/ | head -n 1; }
entry() { "$wine_sh" run "$prefix" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^  */, ""); print }'; }
# The uninstaller hands over to a copy of itself and returns at once; wait for its work.
wait_gone() {
  tries=0
  while [ -e "$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || fail "$1 still there after the uninstall"
    sleep 0.2
  done
}

"$wine_sh" run "$prefix" "$installer" /S || fail "the silent install failed"
home="$(user_dir)"
[ -n "$home" ] || fail "no user folder in the prefix"
app="$home/Local/Programs/Vorlane"
shortcut="$home/Roaming/Microsoft/Windows/Start Menu/Programs/Vorlane.lnk"
data="$home/Local/com.vorlane.desktop"
[ -f "$app/vorlane-desktop.exe" ] || fail "no program in $app"
[ -f "$app/uninstall.exe" ] || fail "no uninstaller in $app"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
[ "$(entry DisplayName)" = "Vorlane" ] || fail "uninstall entry: DisplayName is '$(entry DisplayName)'"
[ "$(entry DisplayVersion)" = "0.1.0" ] || fail "uninstall entry: DisplayVersion is '$(entry DisplayVersion)'"
[ "$(entry Publisher)" = "Vorlane" ] || fail "uninstall entry: Publisher is '$(entry Publisher)'"
entry DisplayIcon | grep -q 'vorlane-desktop.exe,0$' || fail "uninstall entry: no icon"
entry QuietUninstallString | grep -q 'uninstall.exe" /S$' || fail "uninstall entry: no quiet uninstall"
size="$(entry EstimatedSize)"
[ -n "$size" ] && [ "$((size))" -gt 0 ] || fail "uninstall entry: no size"

# The user's data is kept by a plain uninstall.
mkdir -p "$data"
echo kept >"$data/.cookies"
"$wine_sh" run "$prefix" "$app/uninstall.exe" /S || fail "the silent uninstall failed"
wait_gone "$app/vorlane-desktop.exe"
wait_gone "$shortcut"
[ -z "$(entry DisplayName)" ] || fail "the uninstall entry is still there"
[ -f "$data/.cookies" ] || fail "the uninstall removed the user's data"

# ... and removed when asked.
"$wine_sh" run "$prefix" "$installer" /S || fail "the second install failed"
"$wine_sh" run "$prefix" "$app/uninstall.exe" /S /PURGE || fail "the purging uninstall failed"
wait_gone "$data"
wait_gone "$app"
echo "installer round trip: ok"
