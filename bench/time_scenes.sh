#!/usr/bin/env bash
# Times the slowest accepted value sets kept in bench/scenes.txt: a whole Draw
# (best of the runs) with warp_cost, and the renderer's time and peak memory
# with /usr/bin/time -v, with and without --trace. Benchmarks, not tests: the
# times depend on the machine and its load. A set at the very edge of the
# drawing's bound is refused by the renderer, whose bound counts the BMP's
# making and writing too: its columns say "refused".
#
#   bench/time_scenes.sh BUILD_DIR [RUNS]    (BUILD_DIR configured with -DSORAMIKA_BENCH=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: time_scenes.sh BUILD_DIR [RUNS]}
runs=${2:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%-8s %-8s %-9s %-9s %s\n' draw_s render_s peak_MB trace_MB values
grep -v '^#' "$root/bench/scenes.txt" | while read -r a b c d s _; do
  [ -n "$s" ] || continue
  draw=$("$build/bench/warp_cost" --runs "$runs" --no-count "$a" "$b" "$c" "$d" "$s" |
    awk '/^draw:/ {print $2} /^refused:/ {print "refused"}' || true)
  measure() {
    /usr/bin/time -v "$build/app/soramika-render" --seed 1 "$@" -o "$tmp/w.bmp" -- "$a" "$b" "$c" "$d" "$s" \
      2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {kb=$2} /Elapsed/ {t=$2} /Exit status/ {st=$2}
        END {if (st != 0) print "refused -"; else printf "%s %.1f\n", t, kb/1024}'
  }
  read -r rt peak < <(measure)
  read -r _ tpeak < <(measure --trace "$tmp/t.txt")
  printf '%-8s %-8s %-9s %-9s %s\n' "$draw" "$rt" "$peak" "$tpeak" "$a $b $c $d $s"
done
