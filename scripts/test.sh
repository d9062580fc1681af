#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: once in a normal
# build, then the fuzzers briefly, then every test again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORAMIKA_TESTS=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

# Each fuzzer for a short while (scripts/fuzz.sh SECONDS runs them longer).
"$root/scripts/fuzz.sh" 30

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSORAMIKA_SANITIZE=ON -DSORAMIKA_TESTS=ON
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
