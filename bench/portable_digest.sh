#!/bin/bash
# A longer run of the comparison warp.portable_digest makes: the digest lines
# of cases FIRST to FIRST + COUNT - 1 from the x87 build and from the portable
# one, in shards of 5,000 cases, two programs at a time.
#
# bash bench/portable_digest.sh BUILD_DIR [FIRST [COUNT]]
set -euo pipefail
build=$1
first=${2:-10000}
count=${3:-100000}
x87=$build/tests/drawing/warp_digest_x87
portable=$build/tests/drawing/warp_digest_portable
differing=0
start=$(date +%s)
for ((at = first; at < first + count; at += 5000)); do
  n=$((first + count - at < 5000 ? first + count - at : 5000))
  "$x87" "$at" "$n" > "${TMPDIR:-/tmp}/x87.$$" &
  "$portable" "$at" "$n" > "${TMPDIR:-/tmp}/portable.$$"
  wait $!
  d=$(diff "${TMPDIR:-/tmp}/x87.$$" "${TMPDIR:-/tmp}/portable.$$" | grep -c '^<' || true)
  differing=$((differing + d))
  [ "$d" -eq 0 ] || diff "${TMPDIR:-/tmp}/x87.$$" "${TMPDIR:-/tmp}/portable.$$" | head -10
done
rm -f "${TMPDIR:-/tmp}/x87.$$" "${TMPDIR:-/tmp}/portable.$$"
echo "cases $first to $((first + count - 1)): $differing differing, $(($(date +%s) - start)) s"
[ "$differing" -eq 0 ]
