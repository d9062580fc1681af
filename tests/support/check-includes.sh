#!/usr/bin/env bash
# Checks the project's own includes: each folder includes only the layers
# docs/architecture.md allows it, and no unit (a header and its source) of
# the core, the drawing or the renderer reaches itself again through the
# units it includes. (In the views a form asks the application for the main
# form, and the application creates the forms: they know each other.)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"

# The folders a file in the first one may include from, as path prefixes.
allowed() {
  case $1 in
    platform/qt/*) echo "platform/" ;;
    platform/*) echo "platform/canvas/ platform/[A-Z]" ;;
    drawing/*) echo "platform/canvas/ platform/[A-Z] drawing/" ;;
    app/render/PngEncoder.* | app/render/GifEncoder.* | app/render/DeflateBlocks.*) echo "platform/canvas/ platform/[A-Z] app/render/PngEncoder app/render/GifEncoder app/render/DeflateBlocks" ;;
    app/render/*) echo "platform/canvas/ platform/[A-Z] drawing/ app/render/" ;;
    ui/*) echo "platform/ drawing/ ui/" ;;
    app/*) echo "platform/ ui/ app/" ;;
    # The page chooses colours as the renderer does: that unit stands on the
    # drawing and the core alone.
    web/*) echo "platform/[A-Z] drawing/ app/render/PictureColours.h" ;;
  esac
}

status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
  unit=${file%.*}
  cyclic=true
  [[ $file == platform/qt/* || $file == ui/* || $file == app/*.* ]] && cyclic=false
  $cyclic && echo "$unit $unit" >>"$edges"
  read -r -a prefixes <<<"$(allowed "$file")"
  while IFS= read -r included; do
    [ -n "$included" ] || continue
    ok=false
    for prefix in "${prefixes[@]}"; do
      # shellcheck disable=SC2053  # the prefix is a pattern
      [[ $included == $prefix* ]] && ok=true
    done
    if ! $ok; then
      echo "$file includes $included, outside its layer"
      status=1
    fi
    if $cyclic && [ "${included%.*}" != "$unit" ]; then echo "$unit ${included%.*}" >>"$edges"; fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find platform drawing app ui web -name '*.h' -o -name '*.cpp' | sort)

if ! tsort "$edges" >/dev/null 2>"$edges.err"; then
  echo "units that include each other:"
  sed 's/^tsort: /  /' "$edges.err"
  status=1
fi
rm -f "$edges.err"
exit $status
