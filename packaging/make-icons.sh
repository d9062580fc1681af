#!/usr/bin/env bash
# Cuts the launcher icons out of a warp picture of the program's own: renders
# the picture of a fixed seed with soramika-render, takes a square around the
# centre and scales it to each icon size. Run by hand when the icon is to
# change, and commit the PNG files it writes; the build only installs them.
#
#   packaging/make-icons.sh [PATH/TO/soramika-render]
#
# Needs ImageMagick's convert and identify.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
render=${1:-soramika-render}
seed=7        # the picture of the icon
square=360    # side of the square cut from the 640 x 400 picture, in pixels
sizes=(48 64 128 256)
id=io.github.soramika.Soramika03

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$render" --seed "$seed" -o "$work/warp.bmp"
[ "$(identify -format '%wx%h' "$work/warp.bmp")" = 640x400 ] || {
  echo "make-icons.sh: the rendered picture is not 640 x 400" >&2
  exit 1
}
convert "$work/warp.bmp" -gravity center -crop "${square}x${square}+0+0" +repage "$work/square.png"

for size in "${sizes[@]}"; do
  mkdir -p "$here/icons/$size"
  # -strip and no date chunks: the same picture gives the same bytes.
  convert "$work/square.png" -filter Lanczos -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "PNG24:$here/icons/$size/$id.png"
  echo "icons/$size/$id.png"
done
