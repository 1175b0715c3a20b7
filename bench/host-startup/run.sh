#!/bin/sh
# Start-up benchmark: vorlane-desktop against a bare WebKitGTK window with the same window size
# and acceleration policy showing the same built page from disk. Both are timed the same way:
# from the spawn to the page's own "shell" mark (the frame after the app shell is in the
# document), reported by the bench probe preloaded into each; memory is PSS summed over every
# process the app caused on its own session bus (UI, web, network, woken daemons).
# Usage: bench/host-startup/run.sh [build dir] [runs]   (build the host and the page first)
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
webkit="$(pkg-config --cflags --libs gtk4 webkitgtk-6.0)"
cc -O2 -o "$work/bare-window" "$here/bare-window.c" $webkit
cc -O2 -o "$work/measure" "$here/measure.c"
cc -O2 -shared -fPIC -o "$work/probe.so" "$root/bench/probe/probe.c" $webkit -ldl
cat "$root/bench/probe/marks.js" "$here/shell-mark.js" >"$work/shell-mark.js"

# Runs alternate so both see the same machine load. Each run gets a fresh data folder (no
# page state, an empty keyring); the cache folder (fonts, shaders) is shared and warmed by one
# discarded round, as on a machine where the app has started before.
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
        "$work/measure" "$work/probe.so" "$work/shell-mark.js" 3000 "$@" >>"$out" 2>>"$work/log.txt" ||
        echo "$who run $i failed" >>"$work/errors.txt"
    done
  done
' bench "$work" "$runs" "$host" "$dist" >/dev/null 2>&1

# min / median / max of column $1 of a file, scaled by $2
stats() {
  cut -d" " -f"$1" | sort -n | awk -v s="$2" '{v[NR]=$1/s} END {
    if (NR == 0) { print "nan nan nan"; exit }
    m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2
    printf "%.1f %.1f %.1f\n", v[1], m, v[NR] }'
}
line() { # label column scale unit [target]
  h=$(stats "$2" "$3" <"$work/host.txt")
  b=$(stats "$2" "$3" <"$work/bare.txt")
  echo "$h $b" | awk -v l="$1" -v u="$4" -v t="${5:-}" '{
    printf "%-20s %s: vorlane-desktop %7.1f / %7.1f / %7.1f   bare window %7.1f / %7.1f / %7.1f   ratio of medians %.2f %s\n",
      l, u, $1, $2, $3, $4, $5, $6, $2 / $5, t }'
}
strip -o "$work/stripped" "$host"
size=$(stat -c %s "$work/stripped")

echo "runs: host $(wc -l <"$work/host.txt"), bare $(wc -l <"$work/bare.txt") of $runs (min / median / max)"
echo "start to shell mark per run (ms): vorlane-desktop $(cut -d" " -f1 "$work/host.txt" | tr '\n' ' ')"
echo "start to shell mark per run (ms): bare window     $(cut -d" " -f1 "$work/bare.txt" | tr '\n' ' ')"
[ -s "$work/errors.txt" ] && { echo "failures:"; cat "$work/errors.txt"; }
line "start to shell mark" 1 1 "ms " "(target <= 1.05)"
line "start to page asked" 7 1 "ms " "(the app's own work before it loads its page)"
line "PSS, all processes" 2 1024 "MiB" "(target <= 1.05)"
line "USS, all processes" 3 1024 "MiB" ""
line "RSS, all processes" 4 1024 "MiB" ""
for who in host bare; do
  # the breakdown of the run with the median PSS
  n=$(wc -l <"$work/$who.txt")
  sort -n -k2 "$work/$who.txt" | sed -n "$(((n + 1) / 2))p" | awk -v w="$who" '{
    printf "PSS by process, median run (%s, KiB): %s\n", w, $6 }'
done
printf "stripped vorlane-desktop: %.1f MiB (%d bytes)\n" "$(echo "$size / 1048576" | bc -l)" "$size"
