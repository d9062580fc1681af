#!/bin/bash
# compare-digests.sh COUNT REFERENCE COMMAND...: the digest lines of cases 0
# to COUNT - 1 from the reference program and from the command must be equal.
set -euo pipefail
count=$1
reference=$2
shift 2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$reference" "$count" > "$folder/reference.txt" &
"$@" "$count" > "$folder/other.txt"
wait $!
lines=$(wc -l < "$folder/reference.txt")
if [ "$lines" -ne "$count" ]; then
  echo "the reference printed $lines lines, not $count" >&2
  exit 1
fi
if ! diff "$folder/reference.txt" "$folder/other.txt" > "$folder/diff.txt"; then
  echo "$(grep -c '^<' "$folder/diff.txt") of $count cases differ:" >&2
  head -20 "$folder/diff.txt" >&2
  exit 1
fi
echo "$count cases: $(grep -c refused "$folder/reference.txt") refused, \
$(awk '$2 != "refused" { n += $3 } END { print n }' "$folder/reference.txt") polygons, \
$(cut -d'|' -f1 "$folder/reference.txt" | awk 'NF == 5' | wc -l) pictures, all equal"
