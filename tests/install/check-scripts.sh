#!/usr/bin/env bash
# The setup scripts where the machine lacks what they would use, each run
# against stand-ins that record what they were asked to do:
#   deps.sh  as root, through sudo, through su on a terminal, and where
#            neither can (it says what to run as root, exit 1)
#   run.sh   without a display: the picture goes into the build folder and
#            nothing new appears among the checkout's own files
#
#   check-scripts.sh SOURCE_DIR WORK_DIR
set -euo pipefail

source=$1 work=$2
. "$(dirname "$0")/checks.sh"

rm -rf "$work"
mkdir -p "$work"
log=$work/log

# A PATH of stand-ins and the few real tools the scripts need, and no sudo
# or su unless a case adds one.
bin=$work/bin
mkdir "$bin"
for tool in bash sh grep cat env dirname mkdir chmod; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
stand_in() {
  printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
stand_in dpkg-query 'exit 1'  # nothing is installed
stand_in apt-get "echo \"apt-get \$*\" >>'$log'"
uid() { stand_in id "echo $1"; }

# Runs deps.sh run; stdin from a terminal when the first argument is "tty".
deps() {
  : >"$log"
  status=0
  if [ "$1" = tty ]; then
    script -qec "PATH='$bin' bash '$source/scripts/deps.sh' run" "$work/typescript" \
      >"$work/out" 2>"$work/err" </dev/null || status=$?
  else
    PATH=$bin bash "$source/scripts/deps.sh" run >"$work/out" 2>"$work/err" </dev/null || status=$?
  fi
}
run_packages=$(sed -n '/^run=(/,/^)/p' "$source/scripts/deps.sh" | sed '1d;$d' | xargs)
installed="apt-get install -y -q --no-install-recommends $run_packages"

expect_installed() {
  [ "$status" -eq 0 ] || fail "$1: exit status $status: $(cat "$work/err")"
  [ "$(cat "$log")" = "apt-get update -q"$'\n'"$installed" ] ||
    fail "$1: apt-get was asked: $(cat "$log")"
}

uid 0
deps plain
expect_installed "as root"

uid 1000
stand_in sudo "echo sudo >>'$log.sudo'; exec \"\$@\""
deps plain
expect_installed "with sudo"
rm "$bin/sudo"

stand_in su "[ \"\$1 \$2\" = 'root -c' ] && exec sh -c \"\$3\""
deps tty
expect_installed "without sudo, with su on a terminal"

for case in "su, no terminal" "neither sudo nor su"; do
  [ "$case" = "neither sudo nor su" ] && rm "$bin/su"
  deps plain
  [ "$status" -eq 1 ] || fail "$case: exit status $status, not 1"
  [ ! -s "$log" ] || fail "$case: apt-get was run: $(cat "$log")"
  grep -q "^deps.sh: cannot install the missing packages as root: .*sudo is not installed\|^deps.sh: .*neither sudo nor su" \
    "$work/err" || fail "$case: $(cat "$work/err")"
  grep -qxF "  apt-get update && apt-get install --no-install-recommends $run_packages" "$work/err" ||
    fail "$case: the message does not give the command to run as root: $(cat "$work/err")"
done

# run.sh without a display, in a copy of the checkout whose build is a
# stand-in: the renderer writes what -o names.
checkout=$work/checkout
mkdir -p "$checkout/scripts"
cp "$source/scripts/run.sh" "$checkout/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$checkout/scripts/deps.sh"
chmod +x "$checkout/scripts/deps.sh"
stand_in cmake "
if [ \"\$1\" = --build ]; then
  mkdir -p \"\$2/app\"
  printf '#!/bin/sh\\n[ \"\$1\" = -o ] && echo BM >\"\$2\"\\n' >\"\$2/app/soramika-render\"
  chmod +x \"\$2/app/soramika-render\"
fi"
before=$(cd "$checkout" && find . -path ./build -prune -o -print | sort)
status=0
env -u DISPLAY -u WAYLAND_DISPLAY PATH="$bin" bash "$checkout/scripts/run.sh" >"$work/out" 2>"$work/err" ||
  status=$?
[ "$status" -eq 0 ] || fail "run.sh: exit status $status: $(cat "$work/err")"
[ -f "$checkout/build/warp.bmp" ] || fail "run.sh drew no build/warp.bmp"
after=$(cd "$checkout" && find . -path ./build -prune -o -print | sort)
[ "$before" = "$after" ] || fail "run.sh left files in the checkout: $(comm -13 <(echo "$before") <(echo "$after"))"
grep -qxF "  $checkout/build/warp.bmp" "$work/out" || fail "run.sh does not say where the picture is: $(cat "$work/out")"
grep -q "xdg-open" "$work/out" || fail "run.sh does not say how to look at the picture"
grep -qxF "  apt-get install xvfb xauth    # once, as root" "$work/out" ||
  fail "run.sh does not say that xvfb and xauth are missing: $(cat "$work/out")"
# With xvfb-run there, and then xauth too, it names only what is still missing.
for present in xvfb-run xauth; do
  stand_in "$present" "exit 0"
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$bin" bash "$checkout/scripts/run.sh" >"$work/out" 2>"$work/err" ||
    fail "run.sh with $present: $(cat "$work/err")"
  grep -qF 'xvfb-run -s "-screen 0 1280x800x24"' "$work/out" || fail "run.sh with $present: no xvfb-run line"
  case $present in
  xvfb-run) want="  apt-get install xauth    # once, as root" ;;
  xauth) want="" ;;
  esac
  got=$(grep "apt-get install" "$work/out" || true)
  [ "$got" = "$want" ] || fail "run.sh with $present asks for '$got', not '$want'"
done

finish "deps.sh as root, through sudo, through su on a terminal, else the command for root; run.sh's picture in build/"
