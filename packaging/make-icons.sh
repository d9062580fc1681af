#!/usr/bin/env bash
# Renders the launcher's and the windows' PNG icons from the scalable one,
# icons/scalable/ID.svg: a black screen crossed by red and green wedges that
# rush out from the centre, as the program's pictures are. Run by hand when
# the icon is to change, and commit the PNG files it writes; the build only
# installs them (and builds the small ones into soramika-03).
#
#   packaging/make-icons.sh
#
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
id=io.github.soramika.Soramika03
sizes=(16 22 24 32 48 64 128 256 512)
svg=$here/icons/scalable/$id.svg

command -v rsvg-convert >/dev/null || {
  echo "make-icons.sh: rsvg-convert is not installed (apt-get install librsvg2-bin)" >&2
  exit 1
}
for size in "${sizes[@]}"; do
  mkdir -p "$here/icons/$size"
  # rsvg-convert writes no time stamp: the same drawing gives the same bytes.
  rsvg-convert --width "$size" --height "$size" --format png --output "$here/icons/$size/$id.png" "$svg"
  echo "icons/$size/$id.png"
done
