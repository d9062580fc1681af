#!/usr/bin/env bash
# A batch of COUNT pictures of SIZE (default 200 of 640x400, PNG) written by
# soramika-render on every processor the process may use, beside the same
# batch on one processor (taskset -c 0) and, if given, beside another build's
# renderer (OTHER, e.g. the one before a change) on all of them; runs
# alternate, the best and the median of each are printed, and the files of
# the first two are compared byte for byte. A benchmark, not a test: the
# times depend on the machine and its load.
#
#   bench/batch_time.sh BUILD_DIR [RUNS] [COUNT] [SIZE] [FORMAT] [OTHER]
set -euo pipefail
build=${1:?usage: batch_time.sh BUILD_DIR [RUNS] [COUNT] [SIZE] [FORMAT] [OTHER]}
runs=${2:-7}
count=${3:-200}
size=${4:-640x400}
format=${5:-png}
other=${6:-}
render=$build/app/soramika-render
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
command -v taskset >/dev/null || { echo "taskset (util-linux) is missing" >&2; exit 1; }

# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"
batch() {  # RENDERER FOLDER [taskset ...]: one batch into a fresh folder
  local renderer=$1 folder=$2
  shift 2
  rm -rf "$folder" && mkdir "$folder"
  "$@" "$renderer" --count "$count" --seed 1 --size "$size" -o "$folder/w%04d.$format"
}

: >"$tmp/all" >"$tmp/one" >"$tmp/other"
for _ in $(seq "$runs"); do
  seconds batch "$render" "$tmp/a" >>"$tmp/all"
  seconds batch "$render" "$tmp/b" taskset -c 0 >>"$tmp/one"
  [ -z "$other" ] || seconds batch "$other" "$tmp/c" >>"$tmp/other"
done
diff -r "$tmp/a" "$tmp/b" >/dev/null || echo "warning: the files differ between one processor and all" >&2
cpus=$(taskset -cp $$ | sed 's/.*: //')
echo "--count $count --size $size, $format, $runs runs each, alternating; processors $cpus"
printf 'all processors        %s  %9d bytes\n' "$(summary <"$tmp/all")" "$(cat "$tmp"/a/* | wc -c)"
printf 'one processor         %s\n' "$(summary <"$tmp/one")"
[ -z "$other" ] ||
  printf '%-21s %s  %9d bytes\n' "$(basename "$(dirname "$(dirname "$other")")")" \
    "$(summary <"$tmp/other")" "$(cat "$tmp"/c/* | wc -c)"
