#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR, prefix /usr, as the Debian
# package lays it out) and checks the installed tree: the programs, the
# launcher, the AppStream metainfo, the icons and the man pages, each against
# the others.
#
#   check-install.sh BUILD_DIR STAGING_DIR VERSION GUI(ON|OFF) DOCS_DIR
set -euo pipefail

build=$1 stage=$2 version=$3 gui=$4 docs=$5

. "$(dirname "$0")/checks.sh"

rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
root=$stage/usr

# The programs.
programs=(soramika-render)
[ "$gui" = ON ] && programs+=(soramika-03)
for p in "${programs[@]}"; do
  [ -x "$root/bin/$p" ] || fail "bin/$p is not installed"
done
if [ -x "$root/bin/soramika-render" ]; then
  got=$("$root/bin/soramika-render" --version)
  [ "$got" = "soramika-render $version" ] || fail "soramika-render --version prints '$got'"
  # The installed program works on its own: it renders a picture.
  "$root/bin/soramika-render" --seed 1 -o "$stage/seed1.bmp" 2>/dev/null ||
    fail "the installed soramika-render renders no picture"
  file -b "$stage/seed1.bmp" 2>/dev/null | grep -q '640 x 400' ||
    fail "the installed soramika-render writes no 640 x 400 bitmap"
fi

# The launcher: one entry, valid, starting an installed program.
shopt -s nullglob
launchers=("$root"/share/applications/*.desktop)
if [ ${#launchers[@]} -ne 1 ]; then
  fail "expected one launcher in share/applications, found ${#launchers[@]}"
  finish
fi
launcher=${launchers[0]}
id=$(basename "$launcher" .desktop)
desktop-file-validate "$launcher" || fail "desktop-file-validate rejects $id.desktop"
key() { sed -n "s/^$1=//p" "$launcher" | head -n 1; }
exec_line=$(key Exec)
icon=$(key Icon)
program=${exec_line%% *}
[ "$program" = soramika-03 ] || fail "the launcher starts '$program', not soramika-03"
[ "$(key Name)" = SORAMIKA-03 ] || fail "the launcher's Name is '$(key Name)'"
[ -n "$(key 'Name\[ja\]')" ] || fail "the launcher has no Name[ja]"
[ -n "$(key Comment)" ] || fail "the launcher has no Comment"
key 'Comment\[ja\]' | LC_ALL=C grep -q $'[\x80-\xff]' ||
  fail "the launcher's Comment[ja] is not Japanese"
key Categories | tr ';' '\n' | grep -qx Graphics || fail "the launcher is not in Graphics"
[ "$icon" = "$id" ] || fail "the launcher's icon '$icon' is not named by the id $id"

# The icons, under the launcher's icon name: the scalable drawing, and every
# size a PNG of that size that shows what the drawing renders to there.
svg=$root/share/icons/hicolor/scalable/apps/$icon.svg
if [ ! -f "$svg" ]; then
  fail "no scalable icon"
else
  file -b "$svg" | grep -q '^SVG Scalable Vector Graphics image' || fail "the scalable icon is $(file -b "$svg")"
  grep -q '<svg [^>]*viewBox="0 0 \([0-9]*\) \1"' "$svg" || fail "the scalable icon is not square"
fi
render=$(command -v rsvg-convert || true)
for size in 16 22 24 32 48 64 128 256 512; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/$icon.png
  if [ ! -f "$png" ]; then
    fail "no ${size}x${size} icon"
    continue
  fi
  file -b "$png" | grep -q "^PNG image data, $size x $size," ||
    fail "the ${size}x${size} icon is $(file -b "$png")"
  # (the drawing and the PNG files change together: packaging/make-icons.sh)
  if [ -n "$render" ] && [ -f "$svg" ]; then
    "$render" --width "$size" --height "$size" --format png --output "$stage/icon-$size.png" "$svg"
    differ=$(compare -metric AE -fuzz 2% "$png" "$stage/icon-$size.png" null: 2>&1 || true)
    [ "$differ" = 0 ] || fail "the ${size}x${size} icon is not the scalable icon's rendering ($differ pixels differ)"
  fi
done

# The metainfo: valid, for this launcher, with this release.
metainfo=$root/share/metainfo/$id.metainfo.xml
if [ ! -f "$metainfo" ]; then
  fail "no share/metainfo/$id.metainfo.xml"
else
  appstreamcli validate --no-net "$metainfo" >/dev/null ||
    fail "appstreamcli validate rejects $id.metainfo.xml"
  grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
  grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" ||
    fail "the metainfo has no release $version with a date"
  grep -q '<content_rating type="oars-' "$metainfo" || fail "the metainfo has no OARS rating"
  grep -q '@[A-Z_]*@' "$metainfo" && fail "the metainfo has unfilled @VARIABLES@"
  # The repository names no address, so a build given none has none
  # (check-metainfo.sh checks what each given one adds).
  if [ -z "${SORAMIKA_HOMEPAGE_URL:-}${SORAMIKA_BUGTRACKER_URL:-}${SORAMIKA_SCREENSHOT_BASE_URL:-}" ]; then
    ! grep -qE 'https?://' "$metainfo" || fail "the metainfo names addresses: $(grep -oE 'https?://[^<"]*' "$metainfo")"
  fi
  grep -q '<translation type="qt" source_locale="ja">qtbase</translation>' "$metainfo" ||
    fail "the metainfo does not say that the texts are Japanese"
  for control in pointing keyboard; do
    grep -q "<control>$control</control>" "$metainfo" || fail "the metainfo does not support $control"
  done
  grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metainfo's licence is not MIT"
fi
# The tree as a whole, as a software centre reads it.
appstreamcli validate-tree --no-net "$stage/usr" >/dev/null ||
  fail "appstreamcli validate-tree rejects the installed tree"

# The licence and the changelog, as Debian has them.
doc=$root/share/doc/soramika-03
if [ ! -f "$doc/copyright" ]; then
  fail "no share/doc/soramika-03/copyright"
else
  head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
  grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file names no MIT (Expat) licence"
  grep -q '@[A-Z_]*@' "$doc/copyright" && fail "the copyright file has unfilled @VARIABLES@"
fi
if [ ! -f "$doc/changelog.gz" ]; then
  fail "no share/doc/soramika-03/changelog.gz"
else
  gzip -dc "$doc/changelog.gz" | head -n 1 | grep -qF "soramika-03 ($version) " ||
    fail "the changelog does not begin with version $version"
fi

# The man pages: installed compressed, readable, for this version; every
# option of soramika-render --help is described in soramika-render(1), in
# each of its forms.
for page in soramika-03 soramika-render; do
  man_file=$root/share/man/man1/$page.1.gz
  if [ ! -f "$man_file" ]; then
    fail "no man1/$page.1.gz"
    continue
  fi
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man_file" 2>/dev/null | grep -q "$page $version" ||
    fail "man $page does not show the version $version"
done
if [ -x "$root/bin/soramika-render" ] && [ -f "$root/share/man/man1/soramika-render.1.gz" ]; then
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/share/man/man1/soramika-render.1.gz" 2>/dev/null)
  forms=$("$root/bin/soramika-render" --help | grep -oE '^  (-[A-Za-z], |    )--[a-z][a-z-]*' |
    grep -oE -- '-{1,2}[A-Za-z][A-Za-z-]*')
  [ -n "$forms" ] || fail "soramika-render --help lists no options"
  for option in $forms; do
    grep -qE -- "(^ +|, )$option([ ,=]|$)" <<<"$text" ||
      fail "soramika-render(1) does not describe $option"
  done
fi

# The launcher's command starts the installed window program and keeps running
# until it is closed (here: until timeout ends it).
if [ "$gui" = ON ] && [ -x "$root/bin/soramika-03" ]; then
  status=0
  QT_QPA_PLATFORM=offscreen timeout 5 "$root/bin/$exec_line" >/dev/null 2>&1 || status=$?
  [ $status -eq 124 ] || fail "the launcher's command '$exec_line' ended by itself with status $status"
fi

finish "installed tree is complete: ${programs[*]}, $id launcher, metainfo, icons, man pages, copyright, changelog"
