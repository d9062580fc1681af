# Sourced by the timing scripts of bench/: one command's wall time, and the
# best and median of several.

seconds() {  # the wall time of one command, in seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f\n", b - a}'
}
summary() {  # best and median of the numbers on standard input
  sort -g | awk '{v[NR] = $1} END {printf "best %.3f s  median %.3f s", v[1], v[int((NR + 1) / 2)]}'
}
