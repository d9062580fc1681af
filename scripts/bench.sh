#!/usr/bin/env bash
# Builds the Release configuration, the one the package and an install ship,
# with the benchmarks in build-bench/; prints the times per picture (ours and
# QPainter side by side), counts the instructions of one default Draw with
# callgrind, then times the program as a user sees it on a real X server
# (bench/screen_times.py: start-up against a one-label Qt program, Draw press
# to the new picture). Extra arguments go to soramika-bench, e.g.
# --benchmark_filter=default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build-bench
"$root/scripts/deps.sh" bench
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DSORAMIKA_BENCH=ON \
  -DSORAMIKA_TESTS=OFF

echo "== Time per picture (CanvasVsQPainter: the time is ours; QPainter_ms and ours/QPainter beside it)"
"$dir/bench/soramika-bench" "$@"

echo "== Instructions of one default Draw (callgrind, collected inside Draw only)"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out" \
  '--toggle-collect=Draw_Warp_Object::Draw(TStringGrid&, TImage&)' \
  "$dir/bench/draw_once" 2>&1 | grep -E 'Collected' || true
total=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
echo "instructions per default Draw: $total"

echo "== Instructions of one default Draw by picture size (callgrind, inside Draw only)"
for size in "640 400" "1280 800" "1920 1080" "3840 2160" "7680 4320"; do
  # shellcheck disable=SC2086
  valgrind --tool=callgrind --callgrind-out-file="$out" \
    '--toggle-collect=Draw_Warp_Object::Draw(TStringGrid&, TImage&)' \
    "$dir/bench/draw_once" $size >/dev/null 2>&1 || true
  echo "${size/ /x}: $(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {print $1}')"
done

echo "== A default picture by size: Draw, palette indices, PNG and BMP (best of 5)"
"$dir/bench/size_cost" 5

echo "== 3840x2160: soramika-render drawing and writing a PNG, beside convert turning its BMP into PNG"
"$root/bench/png_vs_convert.sh" "$dir" 9

/usr/bin/python3 "$root/bench/screen_times.py" "$dir/app/soramika-03" "$dir/bench/label-baseline"
