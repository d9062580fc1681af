#!/usr/bin/env bash
# Checks debian/, the source package's folder, without building it (that is
# scripts/package.sh): each file well-formed, and what it says the same as
# the rest of the tree says.
#
#   check-debian.sh SOURCE_DIR VERSION
set -euo pipefail

root=$1 version=$2
d=$root/debian

. "$(dirname "$0")/checks.sh"

# debian/control: the source paragraph and the one binary package.
control=$d/control
deb822_read "$control" || { echo "FAIL: debian/control is not well-formed" >&2; exit 1; }
paragraphs=$(deb822 "$control")
[ "$paragraphs" = 2 ] || fail "debian/control has $paragraphs paragraphs, not a source and one package"
src() { deb822 "$control" 1 "$1"; }
bin() { deb822 "$control" 2 "$1"; }
[ "$(src Source)" = soramika-03 ] || fail "Source is '$(src Source)'"
[ "$(bin Package)" = soramika-03 ] || fail "Package is '$(bin Package)'"
for field in Section Priority Maintainer Build-Depends Standards-Version; do
  [ -n "$(src "$field")" ] || fail "debian/control has no $field"
done
[ "$(bin Architecture)" = any ] || fail "Architecture is '$(bin Architecture)'"

# Its description is description.txt, as the metainfo's and CPack's are.
long=$(bin Description | long_description)
[ "$long" = "$(cat "$root/packaging/description.txt")" ] ||
  fail "debian/control's long description is not packaging/description.txt: $(diff <(echo "$long") "$root/packaging/description.txt" || true)"
# Each line within the 80 columns a description allows.
wide=$(bin Description | awk 'length($0) > 79' || true)
[ -z "$wide" ] || fail "description lines too long: $wide"

# The maintainer: the placeholder the CMake build names too, in debian/control
# and debian/changelog alike (scripts/package.sh puts the builder in both).
default=$(grep -v '\$ENV' "$root/packaging/CMakeLists.txt" | sed -n 's/^ *set(soramika_maintainer "\(.*\)")$/\1/p')
[ -n "$default" ] || fail "packaging/CMakeLists.txt names no default maintainer"
[ "$(src Maintainer)" = "$default" ] || fail "Maintainer is '$(src Maintainer)', not '$default'"

# debian/changelog: parsed as dpkg parses it, its version the project's with
# a Debian revision (the source format is not native).
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
changelog() { deb822 "$tmp/changelog" 1 "$1"; }
if dpkg-parsechangelog -l "$d/changelog" >"$tmp/changelog" 2>"$tmp/warnings" && deb822_read "$tmp/changelog"; then
  [ "$(changelog Source)" = soramika-03 ] || fail "debian/changelog is for '$(changelog Source)'"
  cversion=$(changelog Version)
  [ "${cversion%-*}" = "$version" ] && [ "$cversion" != "$version" ] ||
    fail "debian/changelog's version is '$cversion', not $version-REVISION"
  [ "$(changelog Maintainer)" = "$default" ] ||
    fail "debian/changelog's entry is signed '$(changelog Maintainer)', not '$default'"
  # (dpkg-parsechangelog only warns about a malformed line)
  [ ! -s "$tmp/warnings" ] || fail "debian/changelog: $(cat "$tmp/warnings")"
else
  fail "dpkg-parsechangelog cannot read debian/changelog"
fi

[ "$(cat "$d/source/format")" = "3.0 (quilt)" ] ||
  fail "debian/source/format is '$(cat "$d/source/format")'"

# debian/rules: an executable makefile that hands every target to dh.
[ -x "$d/rules" ] || fail "debian/rules is not executable"
[ "$(head -n 1 "$d/rules")" = '#!/usr/bin/make -f' ] || fail "debian/rules is not a make script"
(cd "$root" && make -s -n -f debian/rules build >/dev/null 2>&1) || fail "make cannot read debian/rules"

# Every package the build needs on Debian (scripts/deps.sh run) is a
# build dependency or, where the programs need it at run time, a dependency.
named=$( (src Build-Depends; bin Depends; bin Recommends) | tr ',' '\n' | sed 's/^[[:space:]]*//; s/[[:space:](|].*//' | grep -v '^$')
run=$(sed -n '/^run=(/,/^)/p' "$root/scripts/deps.sh" | sed '1d; $d' | tr ' ' '\n' | grep -v '^$')
[ -n "$run" ] || fail "scripts/deps.sh lists no run packages"
for p in $run; do
  [ "$p" = build-essential ] && continue
  grep -qx -- "$p" <<<"$named" || fail "debian/control does not name $p (scripts/deps.sh run needs it)"
done

# debian/copyright: machine-readable; each Files pattern matches a file of
# the tree, each licence a Files paragraph names has its text, and the
# program's licence is LICENSE's text.
copyright=$d/copyright
[ "$(head -n 1 "$copyright")" = 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] ||
  fail "debian/copyright is not in the machine-readable format"
if deb822_read "$copyright"; then
  count=$(deb822 "$copyright")
  declare -A texts=() used=()
  for ((i = 2; i <= count; i++)); do
    files=$(deb822 "$copyright" $i Files)
    license=$(deb822 "$copyright" $i License)
    name=$(head -n 1 <<<"$license")
    [ -n "$name" ] || fail "paragraph $i of debian/copyright names no License"
    if [ -n "$files" ]; then
      used[$name]=1
      [ -n "$(deb822 "$copyright" $i Copyright)" ] || fail "paragraph $i of debian/copyright has no Copyright"
      read -r -d '' -a patterns <<<"$files" || true
      for pattern in "${patterns[@]}"; do
        compgen -G "$root/$pattern" >/dev/null || fail "debian/copyright names $pattern, which matches no file of the tree"
      done
    else
      texts[$name]=$(long_description <<<"$license")
    fi
  done
  for name in "${!used[@]}"; do
    [ -n "${texts[$name]:-}" ] || fail "debian/copyright has no text for the licence $name"
  done
  [ "${texts[Expat]:-}" = "$(sed -n '/^Permission/,$p' "$root/LICENSE")" ] ||
    fail "debian/copyright's Expat text is not LICENSE's"
  grep -q 'docs/photo-dune\.jpg' "$copyright" || fail "debian/copyright does not name the photo docs/photo-dune.jpg"
else
  fail "debian/copyright is not well-formed"
fi

# debian/watch: version 4, with nothing to watch while no release is published.
[ "$(grep -v '^[[:space:]]*#' "$d/watch" | grep -v '^[[:space:]]*$')" = version=4 ] ||
  fail "debian/watch is not a version 4 watch file"

finish "debian/: control, changelog ($(changelog Version)), copyright, rules, watch agree with the tree"
