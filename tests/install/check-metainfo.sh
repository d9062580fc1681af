#!/usr/bin/env bash
# The metainfo as a build given the project's addresses writes it: valid,
# with the homepage, the issue tracker and one screenshot for each of docs/
# at the size of its file, the first the default.
#
#   check-metainfo.sh SOURCE_DIR WORK_DIR APP_ID VERSION
set -euo pipefail

source=$1 work=$2 id=$3 version=$4
. "$(dirname "$0")/checks.sh"

home=https://soramika.invalid/home
issues=https://soramika.invalid/home/issues
shots=https://soramika.invalid/home/docs/
mkdir -p "$work"
metainfo=$work/$id.metainfo.xml
cmake -DTEMPLATE="$source/packaging/$id.metainfo.xml.in" -DOUTPUT="$metainfo" \
      -DDOCS="$source/docs" -DSORAMIKA_APP_ID="$id" -DPROJECT_VERSION="$version" \
      -DSORAMIKA_RELEASE_DATE=2026-12-15 -DSORAMIKA_HOMEPAGE_URL="$home" \
      -DSORAMIKA_BUGTRACKER_URL="$issues" -DSORAMIKA_SCREENSHOT_BASE_URL="$shots" \
      -P "$source/packaging/Metainfo.cmake"

report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate rejects it: $report"
! grep -qE '^[EWI]: ' <<<"$report" || fail "appstreamcli finds: $report"
grep -qx "  <url type=\"homepage\">$home</url>" "$metainfo" || fail "no homepage $home"

# The description: each paragraph of description.txt, the text the Debian
# package's description is too, which names every format and feature.
text=$source/packaging/description.txt
for word in BMP PNG GIF WebP SVG loop photo colour --from batches "web edition"; do
  tr '\n' ' ' <"$text" | grep -qF -- "$word" || fail "description.txt names no $word"
done
paragraphs=$(awk 'BEGIN { RS = ""; ORS = "\n" } { gsub(/\n/, " "); print }' "$text" |
             sed 's/&/\&amp;/g; s/</\&lt;/g; s/^/    <p>/; s|$|</p>|')
[ "$(grep -c '' <<<"$paragraphs")" -ge 3 ] || fail "description.txt has fewer than 3 paragraphs"
while read -r paragraph; do
  grep -qxF -- "    $paragraph" "$metainfo" || fail "the metainfo lacks: $paragraph"
done <<<"$paragraphs"
grep -qx "  <url type=\"bugtracker\">$issues</url>" "$metainfo" || fail "no issue tracker $issues"

# Each screenshot of docs/ once, under the given folder, at its file's size.
images=$(grep -o '<image [^>]*>[^<]*</image>' "$metainfo" || true)
want=$(cd "$source/docs" && ls screenshot-*.png | sort)
got=$(sed 's|.*>\(.*\)<.*|\1|; s|.*/||' <<<"$images" | sort)
[ "$got" = "$want" ] || fail "the screenshots are $(echo $got), not those of docs/: $(echo $want)"
while read -r image; do
  [ -n "$image" ] || continue
  url=$(sed 's|.*>\(.*\)<.*|\1|' <<<"$image")
  [ "$url" = "${shots}$(basename "$url")" ] || fail "a screenshot is at $url, not in $shots"
  size=$(sed -n 's/.*width="\([0-9]*\)" height="\([0-9]*\)".*/\1 x \2/p' <<<"$image")
  file -b "$source/docs/$(basename "$url")" | grep -q "^PNG image data, $size," ||
    fail "$(basename "$url") is not $size: $(file -b "$source/docs/$(basename "$url")")"
done <<<"$images"
[ "$(grep -c '<screenshot type="default">' "$metainfo")" = 1 ] || fail "not one default screenshot"
[ "$(grep -c '<caption xml:lang="ja">' "$metainfo")" = "$(wc -l <<<"$want")" ] ||
  fail "a screenshot has no Japanese caption"

finish "with the project's addresses: homepage, issue tracker, $(wc -l <<<"$want") screenshots"
