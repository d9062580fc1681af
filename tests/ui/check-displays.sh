#!/usr/bin/env bash
# The window program on the displays it may meet, each started here:
#   none      no display at all, and an X display that cannot be reached
#   x11       Xvfb with openbox: the windows' hints to the window manager
#   wayland   a headless weston, with and without XWayland
#   wm        Xvfb with openbox, where PROGRAM is a test binary run on xcb
# Exit 77 (skipped) where the display server is not installed.
#
#   check-displays.sh MODE PROGRAM
set -euo pipefail

mode=$1 program=$2
. "$(dirname "$0")/../install/checks.sh"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number with no X server on it.
free_display() {
  local n=${1:-20}
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo "$n"
}

# Waits up to 10 s for a command to succeed.
wait_for() {
  local i
  for i in $(seq 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# The id of the X window with this exact title, on $DISPLAY.
x_window() { xwininfo -root -tree 2>/dev/null | grep -F "\"$1\": (" | awk '{print $1}' | head -n 1; }
has_x_window() { [ -n "$(x_window "$1")" ]; }

expect_no_display() {
  local what=$1 want=$2
  shift 2
  local status=0
  "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || fail "$what: exit status $status, not 1"
  grep -qF "$want" "$work/err" || fail "$what: the message does not say '$want': $(cat "$work/err")"
  grep -qF 'xvfb-run -s "-screen 0 1280x800x24" soramika-03' "$work/err" ||
    fail "$what: the message does not show how to run it under xvfb-run"
  grep -qF 'soramika-render' "$work/err" || fail "$what: the message does not name soramika-render"
  [ "$(wc -l <"$work/err")" -le 3 ] || fail "$what: more than one message: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$what: wrote to standard output"
}

# Starts Xvfb with a screen of that size and openbox on it, from a display
# number of the mode's own (ctest runs the modes side by side, and two could
# otherwise take the same free number at once); sets DISPLAY, and WM_PID to
# openbox's process.
start_x() {
  local screen=$1 n
  case $mode in x11) n=$(free_display 50) ;; wm) n=$(free_display 60) ;; *) n=$(free_display 70) ;; esac
  # Another run may take the same free number at the same moment: then our
  # server ends at once, and the next number is tried.
  for attempt in 1 2 3 4 5; do
    Xvfb ":$n" -screen 0 "${screen}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    export DISPLAY=:$n
    for _ in $(seq 300); do
      xprop -root >/dev/null 2>&1 || ! kill -0 "$xvfb" 2>/dev/null && break
      sleep 0.1
    done
    kill -0 "$xvfb" 2>/dev/null && break
    n=$(free_display $((n + 1)))
  done
  pids+=("$xvfb")
  wait_for xprop -root || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
  openbox >"$work/openbox.log" 2>&1 &
  WM_PID=$!
  pids+=("$WM_PID")
  # A busy machine may take its time.
  wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    { echo "FAIL: openbox did not start: $(cat "$work/openbox.log")" >&2; exit 1; }
  export WM_PID
}

# Stops the X server and the window manager start_x started.
stop_x() {
  local pid kept=()
  for pid in "$WM_PID" "$xvfb"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    [ "$pid" = "$WM_PID" ] || [ "$pid" = "$xvfb" ] || kept+=("$pid")
  done
  pids=("${kept[@]}")
}

case $mode in
none)
  expect_no_display "no display" "neither DISPLAY nor WAYLAND_DISPLAY is set" \
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program"
  n=$(free_display 40)
  expect_no_display "an X display that is not there" "the X display \":$n\" (DISPLAY) cannot be reached" \
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$n" "$program"
  expect_no_display "xcb chosen, X not there" "(DISPLAY) cannot be reached" \
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=":$n" "$program"
  # --help and --version need no display: they print and exit 0, and open no window.
  for option in --help --version; do
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$program" "$option" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 0 ] || fail "$option: exit status $status: $(cat "$work/err")"
    [ ! -s "$work/err" ] || fail "$option wrote to standard error: $(cat "$work/err")"
  done
  env -u DISPLAY "$program" --help | head -n 1 | grep -qx 'Usage: soramika-03 \[-display DISPLAY\] \[-platform PLATFORM\]' ||
    fail "--help prints no usage: $(env -u DISPLAY "$program" --help 2>&1 | head -n 1)"
  env -u DISPLAY "$program" --version | grep -qx 'soramika-03 [0-9.]*' ||
    fail "--version prints '$(env -u DISPLAY "$program" --version 2>&1)'"
  # A display option without its value is bad usage, whatever else is given.
  while IFS='|' read -r option want; do
    status=0
    # shellcheck disable=SC2086  # the options, as typed
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 5 "$program" $option >"$work/out" 2>"$work/err" </dev/null || status=$?
    [ "$status" -eq 2 ] || fail "$option: exit status $status, not 2"
    grep -qxF "soramika-03: $want needs a value" "$work/err" || fail "$option: $(cat "$work/err")"
  done <<'EOF'
-display|-display
foo -platform|-platform
--platform=|-platform
EOF
  # -display names the display that is probed (and the message names it).
  expect_no_display "-display, X not there" "the X display \":$n\" (DISPLAY) cannot be reached" \
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:0 "$program" -display ":$n"
  finish "without a display: one message, exit 1; --help and --version print and exit 0"
  ;;

x11 | wm | places)
  command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xprop >/dev/null ||
    { echo "Xvfb, openbox or xprop is not installed: skipped"; exit 77; }
  if [ "$mode" = places ]; then
    # Each window's first place on screens of every size and scale: PROGRAM
    # is the test binary, run on xcb once for each.
    while read -r screen scale; do
      start_x "$screen"
      echo "screen $screen, scale factor $scale"
      QT_SCALE_FACTOR=$scale env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" \
        --gtest_filter='ProgramTest.EveryWindowFirstShowsItsWholeFrameOrItsTitleBarOnTheScreen' ||
        fail "screen $screen at scale factor $scale"
      stop_x
    done <<'EOF'
1280x800 1
1366x768 2
1280x800 2
320x240 1
640x480 1
1024x600 1.5
800x600 1.25
EOF
    finish "every window's first frame on the available area, at every screen size and scale"
    exit
  fi
  start_x 1280x800
  if [ "$mode" = wm ]; then
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program"
    exit
  fi
  # What a launcher, a session manager or a habit passes is ignored: one
  # line on standard error, the windows as usual (Qt's look options too).
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$program" foo -session x "$work/a b.bmp" %U \
    -reverse -style fusion -qwindowtitle x >"$work/program.log" 2>"$work/program.err" &
  pids+=($!)
  wait_for has_x_window SORAMIKA-03 || { fail "no picture window"; finish; }
  wait_for has_x_window こんとろーら
  wait_for sh -c "xprop -id $(x_window こんとろーら) _NET_WM_ALLOWED_ACTIONS | grep -q MOVE" || true
  main=$(x_window SORAMIKA-03) ctrl=$(x_window こんとろーら)
  props=$(xprop -id "$ctrl" WM_TRANSIENT_FOR _NET_WM_STATE _MOTIF_WM_HINTS _NET_WM_WINDOW_TYPE \
          _NET_WM_ALLOWED_ACTIONS)
  grep -q "WM_TRANSIENT_FOR(WINDOW): window id # $main\$" <<<"$props" ||
    fail "the controller is not transient for the picture window: $props"
  grep -q "_NET_WM_STATE(ATOM) = .*_NET_WM_STATE_SKIP_TASKBAR" <<<"$props" ||
    fail "the controller is in the task bar: $props"
  grep -q "_NET_WM_STATE(ATOM) = .*_NET_WM_STATE_ABOVE" <<<"$props" ||
    fail "the controller does not stay on top: $props"
  # Functions: move only; decorations: border and title.
  grep -q "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x4, 0xa," <<<"$props" ||
    fail "the controller's Motif hints: $props"
  # The type openbox gives no minimise and no maximise button.
  grep -q "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_TOOLBAR" <<<"$props" ||
    fail "the controller's window type: $props"
  actions=$(grep _NET_WM_ALLOWED_ACTIONS <<<"$props")
  for no in MAXIMIZE MINIMIZE RESIZE; do
    ! grep -q "_NET_WM_ACTION_$no" <<<"$actions" || fail "openbox lets the controller $no: $actions"
  done
  # The designed place is the outer frame's.
  read -r left _ top _ < <(xprop -id "$ctrl" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  x=$(xwininfo -id "$ctrl" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$ctrl" | sed -n 's/.*Absolute upper-left Y: *//p')
  [ "$((x - left)),$((y - top))" = 234,169 ] ||
    fail "the controller's frame is at $((x - left)),$((y - top)), not 234,169"
  # Every window carries the launcher's icon, not Qt's: each size of
  # _NET_WM_ICON is the PNG of that size, pixel for pixel (alpha within 1,
  # colour within 1 where it shows).
  icons=$(dirname "$0")/../../packaging/icons
  for window in "$main" "$ctrl"; do
    xprop -id "$window" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= *//; s/,/\n/g' >"$work/icon"
    sizes=$(awk '{ v[NR] = $1 } END { for (p = 1; p < NR; p += 2 + v[p] * v[p + 1]) printf "%s ", v[p] }' "$work/icon")
    [ "$sizes" = "16 22 24 32 48 64 128 " ] ||
      fail "$(xprop -id "$window" WM_NAME): the icon's sizes are '$sizes', not 16 to 128"
    for size in 16 22 24 32 48 64 128; do
      convert "$icons/$size/io.github.soramika.Soramika03.png" -depth 8 rgba:- | od -An -v -tu1 |
        awk -v size="$size" -v icon="$work/icon" '
          { for (i = 1; i <= NF; ++i) b[n++] = $i }
          END {
            while ((getline line < icon) > 0) v[m++] = line
            for (p = 0; p < m && v[p] != size; p += 2 + v[p] * v[p + 1]) {}
            if (p >= m) { print "no " size "x" size; exit 1 }
            for (i = 0; i < size * size; ++i) {
              x = v[p + 2 + i]; a = int(x / 16777216); r = int(x / 65536) % 256
              g = int(x / 256) % 256; bl = x % 256
              d = a - b[4 * i + 3]; if (d < -1 || d > 1) { print size ": pixel " i " alpha " a; exit 1 }
              if (a < 16) continue
              split(r " " g " " bl, c, " ")
              for (k = 1; k <= 3; ++k) {
                d = c[k] - b[4 * i + k - 1]
                if (d < -1 || d > 1) { print size ": pixel " i " differs"; exit 1 }
              }
            }
          }' >"$work/icon-check" || fail "$(xprop -id "$window" WM_NAME): $(cat "$work/icon-check")"
    done
  done
  read -r left _ top _ < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  geometry=$(xwininfo -id "$main")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
  size=$(sed -n 's/.*Width: *//p' <<<"$geometry")x$(sed -n 's/.*Height: *//p' <<<"$geometry")
  [ "$((x - left)),$((y - top)) $size" = "251,75 640x400" ] ||
    fail "the picture window's frame is at $((x - left)),$((y - top)), $size"
  grep -qxF "soramika-03: ignored: 'foo' '-session' 'x' '$work/a b.bmp' '%U' '-reverse' '-style' 'fusion' '-qwindowtitle' 'x'" \
    "$work/program.err" || fail "the ignored arguments are not named once: $(cat "$work/program.err")"
  # The task bar's entry is labelled with the application's title; the
  # caption stays the picture window's.
  names=$(xprop -id "$main" _NET_WM_NAME _NET_WM_ICON_NAME WM_ICON_NAME)
  [ "$names" = '_NET_WM_NAME(UTF8_STRING) = "SORAMIKA-03"
_NET_WM_ICON_NAME(UTF8_STRING) = "soramika-03"
WM_ICON_NAME(STRING) = "soramika-03"' ] || fail "the picture window's names: $names"
  main_props=$(xprop -id "$main" WM_TRANSIENT_FOR _NET_WM_STATE)
  ! grep -q "SKIP_TASKBAR\|window id" <<<"$main_props" ||
    fail "the picture window is left out of the task bar or owned: $main_props"
  finish "under openbox, arguments ignored: the controller is a dialog of the picture window, out of the task bar, on top; the windows carry the launcher's icon"
  ;;

wayland)
  command -v weston >/dev/null || { echo "weston is not installed: skipped"; exit 77; }
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # XWayland makes its socket here.
  [ -d /tmp/.X11-unix ] || { mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix; }

  # Starts weston with its extra options, sets WAYLAND_DISPLAY (and DISPLAY
  # with XWayland).
  start_weston() {
    local log=$work/weston-$1.log
    shift
    weston --backend=headless-backend.so --socket="soramika-$$" --idle-time=0 "$@" >"$log" 2>&1 &
    pids+=($!)
    export WAYLAND_DISPLAY=soramika-$$
    wait_for test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || { echo "FAIL: weston did not start: $(cat "$log")" >&2; exit 1; }
    unset DISPLAY
    if [ $# -gt 0 ]; then
      wait_for grep -q "xserver listening on display" "$log" ||
        { echo "FAIL: weston started no XWayland: $(cat "$log")" >&2; exit 1; }
      export DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log")
    fi
  }
  stop_weston() {
    kill "${pids[-1]}" 2>/dev/null || true
    wait "${pids[-1]}" 2>/dev/null || true
    unset 'pids[-1]'
  }

  # Without XWayland: on Wayland, the controller's toplevel a child of the
  # picture window's.
  start_weston plain
  env -u QT_QPA_PLATFORM WAYLAND_DEBUG=client "$program" >/dev/null 2>"$work/wayland.log" &
  pids+=($!)
  wait_for grep -q 'set_parent(xdg_toplevel' "$work/wayland.log" || true
  kill "${pids[-1]}" 2>/dev/null || true
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
  toplevel() { sed -n "s/.*-> xdg_toplevel@\([0-9]*\)\.set_title(\"$1\").*/\1/p" "$work/wayland.log" | tail -n 1; }
  main=$(toplevel SORAMIKA-03) ctrl=$(toplevel こんとろーら)
  if [ -z "$main" ] || [ -z "$ctrl" ]; then
    fail "without XWayland the windows did not come up on Wayland: $(grep -v '^\[' "$work/wayland.log" | head -n 5)"
  else
    grep -q -- "-> xdg_toplevel@$ctrl\.set_parent(xdg_toplevel@$main)" "$work/wayland.log" ||
      fail "the controller's toplevel is no child of the picture window's"
  fi
  stop_weston

  # With XWayland: on X, where places and stay-on-top hold.
  command -v Xwayland >/dev/null || { finish "on Wayland: the controller is a child of the picture window (no Xwayland: X part skipped)"; exit 0; }
  start_weston xwayland --xwayland
  env -u QT_QPA_PLATFORM WAYLAND_DEBUG=client "$program" >/dev/null 2>"$work/xwayland.log" &
  pids+=($!)
  wait_for has_x_window こんとろーら || fail "with XWayland the windows are not on X"
  ctrl=$(x_window こんとろーら) main=$(x_window SORAMIKA-03)
  if [ -n "$ctrl" ]; then
    xprop -id "$ctrl" WM_TRANSIENT_FOR | grep -q "window id # $main\$" ||
      fail "with XWayland the controller is not transient for the picture window"
  fi
  ! grep -q 'xdg_toplevel' "$work/xwayland.log" || fail "with XWayland a window went to Wayland"
  kill "${pids[-1]}" 2>/dev/null || true
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
  stop_weston
  finish "on Wayland: X through XWayland where it is there, else Wayland with the controller a child of the picture window"
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
