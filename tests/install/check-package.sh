#!/usr/bin/env bash
# Builds the Debian package with CPack into a folder of its own and checks its
# control fields and its contents.
#
#   check-package.sh CPACK BUILD_DIR WORK_DIR VERSION GUI(ON|OFF)
set -euo pipefail

cpack=$1 build=$2 work=$3 version=$4 gui=$5

. "$(dirname "$0")/checks.sh"

rm -rf "$work"
mkdir -p "$work"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
arch=$(dpkg --print-architecture)
deb=$work/soramika-03_${version}_$arch.deb
if [ ! -f "$deb" ]; then
  echo "FAIL: no $(basename "$deb"); CPack wrote: $(cd "$work" && ls ./*.deb 2>/dev/null)" >&2
  exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = soramika-03 ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = graphics ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# The long description is packaging/description.txt, as the metainfo's is.
text=$(dirname "$0")/../../packaging/description.txt
long=$(field Description | long_description)
[ "$long" = "$(cat "$text")" ] || fail "the Description is not description.txt's text: $long"
# The project's home page where the build was given one; the repository names none.
[ "$(field Homepage)" = "${SORAMIKA_HOMEPAGE_URL:-}" ] ||
  fail "Homepage is '$(field Homepage)', not '${SORAMIKA_HOMEPAGE_URL:-}'"

# The Japanese font, Qt's translations, and what dpkg-shlibdeps found for the
# linked libraries; nothing that the programs do not use (qt6-qpa-plugins
# holds only the vnc and tuiotouch platforms).
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ *(.*//; s/ *|.*//')
wanted=(fonts-ipafont-gothic qt6-translations-l10n libc6 libstdc++6)
[ "$gui" = ON ] && wanted+=(libqt6widgets6 libqt6gui6 libqt6core6)
for d in "${wanted[@]}"; do
  grep -qx "$d" <<<"$depends" || fail "Depends lacks $d: $(field Depends)"
done
! grep -qx qt6-qpa-plugins <<<"$depends" || fail "Depends names qt6-qpa-plugins: $(field Depends)"
[ "$gui" = OFF ] || [ "$(field Recommends)" = qt6-wayland ] ||
  fail "Recommends is '$(field Recommends)', not qt6-wayland"

# The contents, as installed on the target system.
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
want_files=(
  ./usr/bin/soramika-render
  ./usr/share/man/man1/soramika-render.1.gz
  ./usr/share/man/man1/soramika-03.1.gz
  ./usr/share/doc/soramika-03/copyright
  ./usr/share/doc/soramika-03/changelog.gz
)
[ "$gui" = ON ] && want_files+=(./usr/bin/soramika-03)
for f in "${want_files[@]}"; do
  grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done
for pattern in '\./usr/share/applications/[^/]*\.desktop' '\./usr/share/metainfo/[^/]*\.metainfo\.xml' \
               '\./usr/share/icons/hicolor/16x16/apps/[^/]*\.png' '\./usr/share/icons/hicolor/512x512/apps/[^/]*\.png' \
               '\./usr/share/icons/hicolor/scalable/apps/[^/]*\.svg'; do
  grep -qx -- "$pattern" <<<"$contents" || fail "the package has no file like $pattern"
done
# Nothing from the build tree or the tests slips in.
extra=$(grep -vE '^\./(usr/(bin/(soramika-render|soramika-03)?|share/((applications|metainfo|icons|man|doc)(/.*)?)?)?)?$' \
  <<<"$contents" || true)
[ -z "$extra" ] || fail "the package holds files it should not: $extra"

# What Debian's package checker says, where it is installed: no error, no warning.
if command -v lintian >/dev/null; then
  # (its note on running as root goes to standard error)
  tags=$(lintian --no-cfg "$deb" 2>/dev/null || true)
  problems=$(grep -E '^[EW]: ' <<<"$tags" || true)
  [ -z "$problems" ] || fail "lintian: $problems"
  lintian_said=" lintian: ${tags:-nothing}"
else
  lintian_said=" (lintian not installed)"
fi

finish "$(basename "$deb"): Depends: $(field Depends)$lintian_said"
