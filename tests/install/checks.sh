# Sourced by the check scripts: fail records a finding and goes on, so that one
# run lists every finding; finish ends the script by them.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "$*"
}
