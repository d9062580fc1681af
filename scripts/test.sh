#!/usr/bin/env bash
# Sets up what is missing, checks the code's layout, builds, and runs every
# test: once in a normal build, then the web edition's, then the fuzzers
# briefly, then every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# The layout first: it takes a second and says at once what to fix.
"$root/scripts/format.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# The file tests again as an ordinary user, when run as root: each skips
# what the other covers (device nodes, other users' files and mounts need
# root; permission bits stop only an ordinary user).
file_tests_as_user() {
  local build=$1
  [ "$(id -u)" = 0 ] || return 0
  # The binaries and the leak suppressions are copied into a folder of the
  # user's own, since the checkout may lie where that user cannot look.
  local tmp
  tmp=$(mktemp -d)
  cp "$build/tests/platform/platform_tests" "$build/tests/app/app_tests" "$root/tests/lsan.supp" "$tmp/"
  mkdir "$tmp/tmp"
  chown -R nobody:nogroup "$tmp"
  local run=(setpriv --reuid=nobody --regid=nogroup --clear-groups
             env TMPDIR="$tmp/tmp" LSAN_OPTIONS=suppressions=$tmp/lsan.supp)
  local status=0
  (cd "$tmp" && "${run[@]}" ./platform_tests --gtest_filter='FileWriter*:SaveFault*:SaveWait*:BmpFile*') || status=1
  (cd "$tmp" && "${run[@]}" ./app_tests) || status=1
  rm -rf "$tmp"
  return $status
}

"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORAMIKA_TESTS=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
file_tests_as_user "$root/build"

# The web edition, against this build's renderer: the command-line twin, and
# the page in chromium. As root, once more as an ordinary user, who builds it
# from a copy of the checkout with emscripten's read-only cache and runs
# chromium in its sandbox.
web_tests_as_user() {
  [ "$(id -u)" = 0 ] || return 0
  local tmp status=0
  tmp=$(mktemp -d)
  (cd "$root" && git ls-files -z | xargs -0 tar cf -) | tar xf - -C "$tmp"
  mkdir -p "$tmp/build-web"
  cp -r "$root/build-web/npm" "$tmp/build-web/"
  cp "$root/build/app/soramika-render" "$tmp/"
  chown -R nobody:nogroup "$tmp"
  (cd "$tmp" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME=/nonexistent SORAMIKA_RENDER="$tmp/soramika-render" bash scripts/web.sh test) || status=1
  rm -rf "$tmp"
  return $status
}
SORAMIKA_RENDER=$root/build/app/soramika-render "$root/scripts/web.sh" test
web_tests_as_user

# Each fuzzer for a short while (scripts/fuzz.sh SECONDS runs them longer).
"$root/scripts/fuzz.sh" 30

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSORAMIKA_SANITIZE=ON -DSORAMIKA_TESTS=ON
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
file_tests_as_user "$root/build-asan"
