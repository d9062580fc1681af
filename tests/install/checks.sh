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

# The long description of a Description field's value (its first line the
# synopsis), as plain text: each line without its leading space, "." empty.
long_description() { tail -n +2 | sed 's/^ //; s/^\.$//'; }

# deb822_read FILE: parses a control-format file once, failing with the
# parser's message where it is not well-formed (a line that is no field, a
# field twice); then deb822 FILE is how many paragraphs it has and
# deb822 FILE N FIELD the value of FIELD in its Nth paragraph (from 1),
# empty where that paragraph has none.
declare -A deb822_fields=()
deb822_read() {
  local key value dump
  dump=$(perl -MDpkg::Control::HashCore -e '
    my ($file) = @ARGV;
    open my $fh, "<", $file or die "$file: $!\n";
    my $n = 0;
    while (1) {
      my $c = Dpkg::Control::HashCore->new(allow_duplicate => 0);
      last unless $c->parse($fh, $file);
      $n++;
      print "$n|$_\0$c->{$_}\0" for keys %$c;
    }
    print "count\0$n\0";' "$1" | tr '\0' '\1') || return 1
  while IFS= read -r -d $'\1' key && IFS= read -r -d $'\1' value; do
    deb822_fields["$1|$key"]=$value
  done <<<"$dump"
}
deb822() {
  if [ $# -eq 1 ]; then
    echo "${deb822_fields["$1|count"]}"
  else
    echo "${deb822_fields["$1|$2|$3"]:-}"
  fi
}
