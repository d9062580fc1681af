#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ into build-fuzz/ and runs each for
# SECONDS (default 30) on a copy of its seed corpus. Fails when a fuzzer finds
# something; the input that shows it is kept in build-fuzz/artifacts/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
dir=${SORAMIKA_FUZZ_BUILD:-$root/build-fuzz}

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSORAMIKA_FUZZ=ON -DSORAMIKA_GUI=OFF -DSORAMIKA_TESTS=OFF >/dev/null
cmake --build "$dir" --target fuzz_conversions fuzz_draw fuzz_canvas fuzz_files

# Seconds one input may take: a drawing may run for seconds near the work bound.
declare -A timeout=([conversions]=10 [draw]=120 [canvas]=10 [files]=10)
# The most one allocation may take: a file's claims (a chunk's length, a
# header's size) must not make the readers allocate beyond their bounds.
declare -A malloc=([files]=300)
failed=()
for target in conversions draw canvas files; do
  corpus=$(mktemp -d)
  cp "$root/fuzz/corpus/$target/." "$corpus" -r
  artifacts="$dir/artifacts/$target"
  mkdir -p "$artifacts"
  echo "fuzz_$target: ${seconds} s"
  if ! "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout="${timeout[$target]}" \
       -rss_limit_mb=2560 -malloc_limit_mb="${malloc[$target]:-2560}" -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" \
       "$corpus" 2>"$dir/fuzz_$target.log"; then
    tail -n 40 "$dir/fuzz_$target.log"
    failed+=("$target")
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$dir/fuzz_$target.log" || true
  fi
  rm -rf "$corpus"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzers with findings: ${failed[*]} (inputs in $dir/artifacts/)" >&2
  exit 1
fi
