#!/usr/bin/env bash
# Checks that every C++ file of the checkout is laid out as .clang-format
# says (Debian's clang-format); with --fix, formats them instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  grep -E ': (warning|error):' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  echo "format.sh: run 'bash scripts/format.sh --fix' and look at the change" >&2
  exit 1
fi
echo "format.sh: ${#files[@]} files laid out as .clang-format says"
