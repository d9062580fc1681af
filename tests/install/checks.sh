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

# deb822 FILE N FIELD: the value of FIELD in the Nth paragraph (from 1) of a
# control-format file, empty where the paragraph has none; deb822 FILE:
# how many paragraphs it has. Either fails with the parser's message where
# the file is not well-formed (a line that is no field, a field twice).
deb822() {
  perl -MDpkg::Control::HashCore -e '
    my ($file, $want, $field) = @ARGV;
    open my $fh, "<", $file or die "$file: $!\n";
    my $n = 0;
    while (1) {
      my $c = Dpkg::Control::HashCore->new(allow_duplicate => 0);
      last unless $c->parse($fh, $file);
      $n++;
      if (defined $want && $n == $want) { print $c->{$field} // "", "\n"; exit 0; }
    }
    defined $want ? exit 1 : print "$n\n";' "$@"
}
