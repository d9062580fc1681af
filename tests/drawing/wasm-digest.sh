#!/bin/bash
# wasm-digest.sh FOLDER COUNT REFERENCE INCLUDE SOURCE...: the digest program
# and the core's sources compiled by em++ (WebAssembly, where the portable
# extended arithmetic is chosen), run under node, must print for cases 0 to
# COUNT - 1 what the x87 reference prints. FOLDER holds the compiled program
# and emscripten's cache.
set -euo pipefail
folder=$1
count=$2
reference=$3
include=$4
shift 4
mkdir -p "$folder"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# A cache of our own over the installed emscripten's, which is read-only.
"$(dirname "$0")/../../scripts/em-cache.sh" "$folder/cache"
export EM_CACHE=$folder/cache
em++ -std=c++20 -O2 -fexceptions -sALLOW_MEMORY_GROWTH=1 -Wall -Wextra -Werror -fno-math-errno \
  -I"$include" "$@" -o "$folder/warp_digest.js"
"$reference" "$count" > "$folder/reference.txt" &
node --no-experimental-fetch "$folder/warp_digest.js" "$count" > "$folder/wasm.txt"
wait $!
if ! diff "$folder/reference.txt" "$folder/wasm.txt" > "$folder/diff.txt"; then
  echo "$(grep -c '^<' "$folder/diff.txt") of $count cases differ:" >&2
  head -20 "$folder/diff.txt" >&2
  exit 1
fi
echo "$count cases equal in WebAssembly"
