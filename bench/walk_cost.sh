#!/bin/bash
# The default picture's polygon walk with the x87's extended arithmetic and
# with the portable form, natively, and the portable form in WebAssembly
# under node when em++ is installed: each program built here, then run in
# turns so that the machine's load falls on all alike.
#
# bash bench/walk_cost.sh [ROUNDS]
set -euo pipefail
rounds=${1:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
sources=("$root/bench/WalkCost.cpp" "$root/platform/Extended.cpp" "$root/platform/Random.cpp")
flags=(-std=c++20 -O2 -DNDEBUG -I"$root")
g++ "${flags[@]}" "${sources[@]}" -o "$out/x87"
g++ "${flags[@]}" -DSORAMIKA_PORTABLE_EXTENDED=1 "${sources[@]}" -o "$out/portable"
programs=("$out/x87" "$out/portable")
if command -v em++ > /dev/null && command -v node > /dev/null; then
  # A cache of our own over the installed emscripten's (read-only).
  cache=${EM_CACHE:-$out/cache}
  "$root/scripts/em-cache.sh" "$cache"
  EM_CACHE=$cache NODE_PATH=${NODE_PATH:-/usr/share/nodejs} \
    em++ "${flags[@]}" "${sources[@]}" -o "$out/wasm.js"
  programs+=("wasm")
fi
for ((round = 1; round <= rounds; ++round)); do
  for program in "${programs[@]}"; do
    if [ "$program" = wasm ]; then
      printf 'wasm '
      node --no-experimental-fetch "$out/wasm.js" 100 5
    else
      "$program" 100 5
    fi
  done
done
