#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -x "$root/build/app/soramika-03" ]; then
  exec "$root/build/app/soramika-03"
fi
"$root/build/app/soramika-render" -o "$root/warp.bmp" "$@"
echo "The picture is in $root/warp.bmp"
