#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: once in a normal
# build, then the fuzzers briefly, then every test again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# The file tests again as an ordinary user, when run as root: each skips
# what the other covers (device nodes, other users' files and mounts need
# root; permission bits stop only an ordinary user).
file_tests_as_user() {
  local build=$1
  [ "$(id -u)" = 0 ] || return 0
  local run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  if ! "${run[@]}" test -x "$build/tests/platform/platform_tests"; then
    echo "test.sh: user nobody cannot run the tests in $build; make the tree readable (chmod a+rX)" >&2
    return 1
  fi
  local tmp
  tmp=$(mktemp -d)
  chown nobody:nogroup "$tmp"
  local status=0
  "${run[@]}" env TMPDIR="$tmp" "$build/tests/platform/platform_tests" \
    --gtest_filter='FileWriter*:SaveFault*:BmpFile*' || status=1
  "${run[@]}" env TMPDIR="$tmp" "$build/tests/app/app_tests" || status=1
  rm -rf "$tmp"
  return $status
}

"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
file_tests_as_user "$root/build"

# Each fuzzer for a short while (scripts/fuzz.sh SECONDS runs them longer).
"$root/scripts/fuzz.sh" 30

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSORAMIKA_SANITIZE=ON
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
file_tests_as_user "$root/build-asan"
