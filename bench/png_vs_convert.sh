#!/usr/bin/env bash
# A picture of SIZE (default 3840x2160) drawn and written as PNG by
# soramika-render, beside ImageMagick's convert turning the same picture from
# BMP into PNG; runs alternate, the best and the median of each are printed
# with the files' sizes. A benchmark, not a test: the times depend on the
# machine and its load. CONVERT names the convert to run (default: the first
# on PATH; /usr/bin/convert is Debian's).
#
# OTHER, if given, is another build's renderer (the one before a change, say),
# timed in the same runs.
#
#   [CONVERT=PROGRAM] bench/png_vs_convert.sh BUILD_DIR [RUNS] [SIZE] [OTHER]
set -euo pipefail
build=${1:?usage: png_vs_convert.sh BUILD_DIR [RUNS] [SIZE] [OTHER]}
runs=${2:-9}
size=${3:-3840x2160}
other=${4:-}
render=$build/app/soramika-render
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert=${CONVERT:-convert}
command -v "$convert" >/dev/null || { echo "$convert (imagemagick) is missing" >&2; exit 1; }

# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"

"$render" --seed 1 --size "$size" -o "$tmp/same.bmp"
: >"$tmp/ours" >"$tmp/theirs" >"$tmp/other"
for _ in $(seq "$runs"); do
  seconds "$render" --seed 1 --size "$size" -o "$tmp/ours.png" >>"$tmp/ours"
  [ -z "$other" ] || seconds "$other" --seed 1 --size "$size" -o "$tmp/other.png" >>"$tmp/other"
  seconds "$convert" "$tmp/same.bmp" "$tmp/theirs.png" >>"$tmp/theirs"
done
cmp -s <("$render" --seed 1 --size "$size" -o - --format bmp) "$tmp/same.bmp" ||
  echo "warning: the BMP differs between runs" >&2
echo "$size, $runs runs each, alternating; $(command -v "$convert")"
printf 'soramika-render (draw + PNG)   %s  %8d bytes\n' "$(summary <"$tmp/ours")" \
  "$(stat -c %s "$tmp/ours.png")"
[ -z "$other" ] || printf '%-30s %s  %8d bytes\n' "$other" "$(summary <"$tmp/other")" \
  "$(stat -c %s "$tmp/other.png")"
printf 'convert BMP -> PNG             %s  %8d bytes\n' "$(summary <"$tmp/theirs")" \
  "$(stat -c %s "$tmp/theirs.png")"
printf 'BMP                                                       %8d bytes\n' \
  "$(stat -c %s "$tmp/same.bmp")"
