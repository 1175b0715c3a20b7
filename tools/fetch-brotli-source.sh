#!/bin/sh
# Fetches Debian's brotli source package, pinned by version and by the checksum of its .dsc,
# and unpacks it into DEST: the Windows build compiles its decoder from there (mingw has no
# brotli of its own). apt works on a source list, package lists and cache of its own in a
# temporary folder, so the machine's apt configuration stays as it was.
# Usage: fetch-brotli-source.sh DEST
set -eu
dest="${1:?usage: fetch-brotli-source.sh DEST}"
version="1.0.9-2"
dsc_sha256="8c4c86748ec9770e08b60233d658593650444b04a452dc5b607ed5b5537b683e"

if [ -f "$dest/.fetched-$version" ]; then
  exit 0
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/lists/partial" "$tmp/cache/archives/partial" "$tmp/download"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
  >"$tmp/sources.list"
set -- -o "Dir::Etc::SourceList=$tmp/sources.list" -o Dir::Etc::SourceParts=- \
  -o "Dir::State::Lists=$tmp/lists" -o "Dir::Cache=$tmp/cache" -o Debug::NoLocking=1 -o APT::Get::Only-Source=true \
  -o APT::Sandbox::User="$(id -un)" -q
apt-get "$@" update >"$tmp/update.log" 2>&1 || { cat "$tmp/update.log" >&2; exit 1; }
(cd "$tmp/download" && apt-get "$@" source --download-only "brotli=$version") >"$tmp/source.log" 2>&1 ||
  { cat "$tmp/source.log" >&2; exit 1; }
echo "$dsc_sha256  $tmp/download/brotli_$version.dsc" | sha256sum -c --quiet -
# dpkg-source checks the tarballs against the checksums the pinned .dsc lists.
rm -rf "$dest"
dpkg-source --no-check -x "$tmp/download/brotli_$version.dsc" "$dest" >"$tmp/unpack.log" 2>&1 ||
  { cat "$tmp/unpack.log" >&2; exit 1; }
touch "$dest/.fetched-$version"
