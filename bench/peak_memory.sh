#!/usr/bin/env bash
# The renderer's peak memory beside the picture's own 32-bit buffer: each
# format at 640x400 and at 16384x16384 (a 1 GiB buffer), one run each under
# GNU time, the peak resident set printed with its ratio to W*H*4 bytes, and
# the same ratio for what the run holds beyond the program's own floor (the
# peak of --version: code and libraries), which rules at small sizes.
# Builds nothing; a 16384x16384 run takes several seconds and about 1.1 GB.
#
#   bench/peak_memory.sh RENDER [SIZE]...
#   bench/peak_memory.sh build/app/soramika-render
#   bench/peak_memory.sh build/app/soramika-render 3840x2160
set -euo pipefail
render=${1:?usage: peak_memory.sh RENDER [SIZE]...}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(640x400 16384x16384)
[ -x /usr/bin/time ] || { echo "/usr/bin/time (package time) is missing" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

/usr/bin/time -v -o "$tmp/time" "$render" --version >/dev/null
floor=$(awk -F': ' '/Maximum resident set size/ {print $2 * 1024}' "$tmp/time")
echo "floor (--version): $floor bytes"
printf '%-12s %-6s %12s %12s %7s %12s %8s\n' size format buffer_bytes peak_bytes ratio above_floor \
  seconds
for size in "${sizes[@]}"; do
  width=${size%x*}
  height=${size#*x}
  buffer=$((width * height * 4))
  for format in bmp png gif; do
    /usr/bin/time -v -o "$tmp/time" "$render" --seed 7 --size "$size" -o "$tmp/out.$format" \
      >/dev/null 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
    kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tmp/time")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$tmp/time")
    seconds=$(awk -v t="$wall" 'BEGIN {n = split(t, p, ":"); s = 0
      for (i = 1; i <= n; ++i) s = s * 60 + p[i]; printf "%.2f", s}')
    awk -v s="$size" -v f="$format" -v b="$buffer" -v k="$kib" -v t="$seconds" -v z="$floor" \
      'BEGIN {printf "%-12s %-6s %12d %12d %7.3f %12.3f %8s\n", s, f, b, k * 1024, k * 1024 / b,
              (k * 1024 - z) / b, t}'
    rm -f "$tmp/out.$format"
  done
done
