#!/bin/sh
# Start-up benchmark: start to first paint and resident memory (host + web processes)
# of vorlane-desktop against a bare WebKitGTK window showing the same built page from disk.
# Usage: bench/host-startup/run.sh [build dir] [runs]   (build the host first)
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-7}"
host="$build/host/vorlane-desktop"
dist="$build/ui/dist"
[ -x "$host" ] && [ -f "$dist/index.html" ] || { echo "build the host first: $host, $dist" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/bare-window" "$here/bare-window.c" $(pkg-config --cflags --libs gtk4 webkitgtk-6.0)
cc -O2 -o "$work/measure" "$here/measure.c" $(pkg-config --cflags --libs x11)

# Runs alternate so both see the same machine load. Each run gets a fresh data folder (no
# page state); the cache folder (fonts, shaders) is shared and warmed by one discarded round,
# as on a machine where the app has started before.
"$root/tools/with-xvfb.sh" sh -c '
  work=$1 runs=$2 host=$3 dist=$4
  mkdir -p "$work/cache"
  for i in $(seq 0 "$runs"); do
    for who in host bare; do
      rm -rf "$work/data" && mkdir -p "$work/data"
      if [ "$who" = host ]; then set -- "$host"; else set -- "$work/bare-window" "$dist"; fi
      out="$work/$who.txt"
      [ "$i" -eq 0 ] && out="$work/warm-up.txt"
      XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
        "$work/measure" "Vorlane · 沃岚" 3000 "$@" >>"$out" 2>>"$work/errors.txt" || true
    done
  done
' bench "$work" "$runs" "$host" "$dist" >/dev/null 2>&1

median() { sort -n | awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
host_paint=$(cut -d" " -f1 "$work/host.txt" | median)
bare_paint=$(cut -d" " -f1 "$work/bare.txt" | median)
host_rss=$(cut -d" " -f2 "$work/host.txt" | median)
bare_rss=$(cut -d" " -f2 "$work/bare.txt" | median)
strip -o "$work/stripped" "$host"
size=$(stat -c %s "$work/stripped")

echo "runs: host $(wc -l <"$work/host.txt"), bare $(wc -l <"$work/bare.txt") of $runs"
echo "first paint per run (ms): vorlane-desktop $(cut -d" " -f1 "$work/host.txt" | tr '\n' ' ')"
echo "first paint per run (ms): bare window     $(cut -d" " -f1 "$work/bare.txt" | tr '\n' ' ')"
[ -s "$work/errors.txt" ] && { echo "failures:"; sort -u "$work/errors.txt"; }
awk -v hp="$host_paint" -v bp="$bare_paint" -v hr="$host_rss" -v br="$bare_rss" -v s="$size" 'BEGIN {
  printf "first paint (median ms):      vorlane-desktop %6.0f   bare window %6.0f   ratio %.2f (target <= 1.15)\n", hp, bp, hp / bp
  printf "resident memory (median MiB): vorlane-desktop %6.1f   bare window %6.1f   ratio %.2f (target <= 1.15)\n", hr / 1024, br / 1024, hr / br
  printf "stripped vorlane-desktop: %.1f MiB (%d bytes)\n", s / 1048576, s
}'
