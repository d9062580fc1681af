#!/usr/bin/env bash
# em-cache.sh FOLDER: makes FOLDER an emscripten cache that anyone may build
# with. Debian's emscripten keeps its prebuilt libraries in a read-only,
# frozen cache, whose lock file only root may write; FOLDER links them and
# holds a lock file of its own. Then: EM_CACHE=FOLDER em++ ...
set -euo pipefail
folder=$1
[ -e "$folder/sysroot_install.stamp" ] && exit 0
installed=$(env -u EM_CACHE em-config CACHE)
mkdir -p "$folder"
for entry in "$installed"/*; do
  name=$(basename "$entry")
  [ "$name" = cache.lock ] || ln -sfn "$entry" "$folder/$name"
done
