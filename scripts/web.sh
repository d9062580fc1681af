#!/usr/bin/env bash
# The web edition: build it into build-web/ (its static site in
# build-web/site/, the command-line twin build-web/soramika-render.mjs),
# serve it on 127.0.0.1, or test it.
#   bash scripts/web.sh build   build the site and the twin
#   bash scripts/web.sh [serve] build, then serve the site until Ctrl+C (PORT=8000)
#   bash scripts/web.sh test    build, then run the twin and browser tests
#   bash scripts/web.sh screenshots [FOLDER]   build, then the page's screenshots (docs/)
# Needs Debian's emscripten and nodejs; the tests also chromium and the
# native soramika-render (SORAMIKA_RENDER, else built into build-web/native/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=$root/build-web
jobs=${JOBS:-3}

# emscripten's own JS tools find their modules here; its cache is the
# system's prebuilt one, behind a folder of our own where the lock file can
# be written by whoever builds (scripts/em-cache.sh).
export NODE_PATH=/usr/share/nodejs
export EM_CACHE=$out/em-cache

need() {
  command -v "$1" >/dev/null || { echo "web.sh: $1 is missing; install the Debian package $2" >&2; exit 1; }
}

build() {
  "$root/scripts/deps.sh" web
  need em++ emscripten
  need node nodejs
  "$root/scripts/em-cache.sh" "$EM_CACHE"
  if [ ! -f "$out/core/build.ninja" ]; then
    emcmake cmake -S . -B "$out/core" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DSORAMIKA_TESTS=OFF -DSORAMIKA_GUI=OFF -DSORAMIKA_WEB_SITE="$out/site" >/dev/null
  fi
  cmake --build "$out/core" -j"$jobs"
  mkdir -p "$out/site/icons"
  cp web/site/*.html web/site/*.css web/site/*.mjs web/site/*.webmanifest "$out/site/"
  cp -r packaging/icons/scalable/. "$out/site/icons/"
  for size in 128 256 512; do
    mkdir -p "$out/site/icons/$size"
    cp packaging/icons/$size/*.png "$out/site/icons/$size/"
  done
  # The cache's name changes with any file of the site, so that a new build
  # replaces what an installed page keeps.
  version=$(cd "$out/site" && find . -type f ! -name sw.js -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -c1-16)
  sed "s/@VERSION@/$version/" web/site/sw.js >"$out/site/sw.js"
  cp web/soramika-render.mjs web/file-writer.mjs web/serve.mjs "$out/"
  echo "web.sh: the site is in $out/site, the twin is $out/soramika-render.mjs"
}

native() {
  # The native renderer the tests compare with, from this checkout.
  if [ ! -f "$out/native/build.ninja" ]; then
    cmake -S . -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORAMIKA_GUI=OFF \
      -DSORAMIKA_TESTS=OFF >/dev/null
  fi
  cmake --build "$out/native" -j"$jobs" --target soramika-render
}

test_deps() {
  # The browser test's packages, at the versions of web/package-lock.json.
  local deps=$out/npm
  mkdir -p "$deps"
  if ! cmp -s web/package-lock.json "$deps/package-lock.json" || [ ! -d "$deps/node_modules" ]; then
    cp web/package.json web/package-lock.json "$deps/"
    (cd "$deps" && npm ci --cache "$out/npm-cache" --no-audit --no-fund --loglevel=error)
  fi
}

case "${1:-serve}" in
  build)
    build
    ;;
  serve)
    build
    echo "web.sh: open the address below; Ctrl+C stops the server"
    exec node "$out/serve.mjs" "$out/site" "${PORT:-8000}"
    ;;
  test)
    "$root/scripts/deps.sh" webtest
    build
    # The renderer to compare with: SORAMIKA_RENDER when it names one (the
    # test command passes its own build's), else one built here.
    if [ -z "${SORAMIKA_RENDER:-}" ]; then
      native
      export SORAMIKA_RENDER=$out/native/app/soramika-render
    fi
    test_deps
    need chromium chromium
    export NODE_PATH=$out/npm/node_modules
    # One file at a time: each drives a chromium of its own, and some time
    # what they see.
    node --test --test-concurrency=1 web/test/*.test.mjs
    ;;
  screenshots)
    "$root/scripts/deps.sh" webtest
    build
    test_deps
    need chromium chromium
    export NODE_PATH=$out/npm/node_modules
    node web/screenshots.mjs "${2:-docs}"
    ;;
  *)
    echo "usage: bash scripts/web.sh [build|serve|test|screenshots]" >&2
    exit 2
    ;;
esac
