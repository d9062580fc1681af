#!/usr/bin/env bash
# Builds the Debian source package and its binary packages from a clean copy
# of this tree, then checks them with lintian (no error, no warning):
#
#   scripts/package.sh [FOLDER]     (default: build-deb/ of this tree)
#
# FOLDER gets soramika-03_VERSION.orig.tar.xz, the .dsc, the .debian.tar.xz,
# the .deb files and the .changes. The maintainer is "$DEBFULLNAME <$DEBEMAIL>"
# where both are set, else the placeholder debian/control names; the copy's
# debian/control and debian/changelog say it, the tree's stay as they are.
# DEB_BUILD_OPTIONS is passed on (parallel=N: the jobs of the build).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-deb}" && cd "${1:-$root/build-deb}" && pwd)
for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" >/dev/null || {
    echo "package.sh: $tool is missing: bash scripts/deps.sh installs it" >&2
    exit 1
  }
done

source=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Source)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
upstream=${version%-*}
copy=$out/$source-$upstream

# The copy: the files git knows of (committed or not, none it ignores), or
# outside git the tree without its build folders.
rm -rf "$copy" "$out/$source"_* "$out/$source"-dbgsym_*
mkdir -p "$copy"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | tar -C "$copy" -xf -
else
  tar -C "$root" --exclude-vcs --exclude=./build --exclude='./build-*' --exclude=./out -cf - . |
    tar -C "$copy" -xf -
fi

# The upstream tarball: the same tree without debian/, the same bytes each time.
tar -C "$out" --exclude="$source-$upstream/debian" --sort=name --mtime=@0 \
  --owner=0 --group=0 --numeric-owner -cf - "$source-$upstream" |
  xz -9 >"$out/${source}_$upstream.orig.tar.xz"

placeholder=$(sed -n 's/^Maintainer: //p' "$root/debian/control")
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
  maintainer="$DEBFULLNAME <$DEBEMAIL>"
else
  maintainer=$placeholder
  echo "package.sh: DEBFULLNAME and DEBEMAIL are not both set: the maintainer is $placeholder" >&2
fi
for f in debian/control debian/changelog; do
  text=$(cat "$copy/$f")
  printf '%s\n' "${text//"$placeholder"/"$maintainer"}" >"$copy/$f"
done

echo "Building $source $version in $copy (log: $out/build.log)"
(cd "$copy" && dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1 || {
  tail -n 20 "$out/build.log" | cut -c1-300 >&2
  echo "package.sh: dpkg-buildpackage failed: $out/build.log" >&2
  exit 1
}

changes=$out/${source}_${version}_$(dpkg --print-architecture).changes
ls "$out"/*.deb "$out"/*.dsc "$changes"
# (lintian's note on running as root goes to standard error)
lintian --no-cfg --fail-on error,warning "$changes" 2>/dev/null | tee "$out/lintian.log" ||
  { echo "package.sh: lintian found errors or warnings: $out/lintian.log" >&2; exit 1; }
echo "lintian: no error, no warning"
