#!/usr/bin/env bash
# Installs the Debian packages that are missing:
#   deps.sh run    what building and running the two programs need
#   deps.sh        that and what the tests, benchmarks, fuzzers and the
#                  Debian package need
#   deps.sh bench  all that and what bench/screen_times.py needs besides
#   deps.sh web    what building and serving the web edition needs
#   deps.sh webtest that and what its tests need (chromium, npm)
# As root it runs apt-get itself, else through sudo, else through su on a
# terminal; where none of them can, it prints the command to run as root
# and exits with status 1.
set -euo pipefail

run=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libxcb1-dev libfontconfig-dev libgl-dev qt6-translations-l10n qt6-wayland
  libpng-dev zlib1g-dev libgif-dev libwebp-dev libjpeg-dev
  fonts-ipafont-gothic
)
test=(
  libgtest-dev libgmock-dev libbenchmark-dev valgrind locales-all time
  clang libclang-rt-14-dev clang-format
  xvfb xauth x11-utils openbox weston xwayland imagemagick
  desktop-file-utils appstream librsvg2-bin libxml2-utils webp dpkg-dev debhelper file man-db lintian acl attr
)
# The web edition: emscripten brings Debian's nodejs unless a node is there.
web=(emscripten)
browser=(chromium)
bench=(python3-xlib)

case ${1:-all} in
run) packages=("${run[@]}") ;;
all) packages=("${run[@]}" "${test[@]}" "${web[@]}" "${browser[@]}") ;;
web) packages=("${web[@]}") ;;
webtest) packages=("${web[@]}" "${browser[@]}") ;;
bench) packages=("${run[@]}" "${test[@]}" "${web[@]}" "${browser[@]}" "${bench[@]}") ;;
*) echo "usage: deps.sh [run|web|webtest|bench]" >&2; exit 2 ;;
esac
# The tests install their browser driver with npm: Debian's nodejs leaves
# npm to a package of its own, while a node from elsewhere brings its own.
case ${1:-all} in run | web) ;; *) command -v npm >/dev/null || packages+=(npm) ;; esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

update=(apt-get update -q)
install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  "${update[@]}"
  "${install[@]}"
elif command -v sudo >/dev/null; then
  echo "Installing: ${missing[*]}"
  sudo "${update[@]}"
  sudo "${install[@]}"
elif command -v su >/dev/null && [ -t 0 ]; then
  echo "Installing: ${missing[*]} (sudo is not installed: su asks for root's password)"
  su root -c "${update[*]} && ${install[*]}"
else
  why="sudo is not installed, and su has no terminal to ask for root's password on"
  command -v su >/dev/null || why="neither sudo nor su is installed"
  cat >&2 <<MESSAGE
deps.sh: cannot install the missing packages as root: $why.
Run this as root, then run the script again:
  apt-get update && apt-get install --no-install-recommends ${missing[*]}
MESSAGE
  exit 1
fi
