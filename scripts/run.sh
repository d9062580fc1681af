#!/usr/bin/env bash
# Sets up what building and running need, builds the two programs and starts
# the window program. Without a display it draws a picture with
# soramika-render instead (value texts given here go to it), into the build
# folder, and tells where it is, how to look at it and how to start the
# windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
"$root/scripts/deps.sh" run
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORAMIKA_TESTS=OFF >/dev/null
cmake --build "$build" --target soramika-03 soramika-render

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # Exit 1 before any window: the display cannot be reached (it said so).
  status=0
  "$build/app/soramika-03" || status=$?
  [ "$status" -eq 1 ] || exit "$status"
fi

# Into the build folder, which holds only what the build makes: nothing
# new appears among the checkout's own files.
picture=$build/warp.bmp
"$build/app/soramika-render" -o "$picture" "$@"
# Only what is missing is to be installed: xvfb-run (package xvfb) starts the
# virtual display, and needs xauth (its own package).
install=()
command -v xvfb-run >/dev/null || install+=(xvfb)
command -v xauth >/dev/null || install+=(xauth)
cat <<MESSAGE
There is no display here, so soramika-render drew a picture (640 x 400, BMP):
  $picture
To look at it, open it in any picture viewer where there is a display, for
example after copying it there:  xdg-open warp.bmp
To start the windows on a virtual display:
MESSAGE
[ ${#install[@]} -eq 0 ] || echo "  apt-get install ${install[*]}    # once, as root"
echo "  xvfb-run -s \"-screen 0 1280x800x24\" $build/app/soramika-03"
