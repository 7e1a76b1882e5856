#!/usr/bin/env bash
# The manual pages: every program has its page MAN_DIR/NAME.1, and every page of MAN_DIR
#   - is shown by man without a warning of man, groff or the page's own macros;
#   - has the sections NAME (naming the program), SYNOPSIS, DESCRIPTION, FILES, EXIT STATUS
#     and EXAMPLE (EXAMPLES), and mentions --version and --help.
#   manual_pages.sh MAN_DIR PROGRAM...
set -uo pipefail
export LC_ALL=C.UTF-8
dir=${1:?MAN_DIR}
shift
command -v man >/dev/null || { echo "FAIL: man is not installed (scripts/deps test)"; exit 1; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for prog in "$@"; do
  [ -f "$dir/$prog.1" ] || fail "no manual page $dir/$prog.1"
done
for page in "$dir"/*.1; do
  name=$(basename "$page" .1)
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=w -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$name.1: $warnings"
  text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | col -bx)
  for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS"; do
    grep -qx "$section" <<<"$text" || fail "$name.1: no section $section"
  done
  # Here-strings, not pipes: under pipefail a grep -q that stops at its first match would end a
  # writer still writing with SIGPIPE, and a page that has the section would fail at random.
  grep -qxE "EXAMPLES?" <<<"$text" || fail "$name.1: no section EXAMPLE"
  name_line=$(grep -A1 -x NAME <<<"$text")
  grep -q "^ *$name " <<<"$name_line" || fail "$name.1: NAME does not name $name"
  grep -q -- "--version" <<<"$text" || fail "$name.1: --version not described"
  grep -q -- "--help" <<<"$text" || fail "$name.1: --help not described"
  # Lines longer than the terminal mean text that roff could not break.
  # Counted in characters, not bytes (sigma, rho and quotes are several bytes in UTF-8).
  long=""
  while IFS= read -r line; do
    if [ "${#line}" -gt 80 ]; then long=$line; break; fi
  done <<<"$text"
  [ -z "$long" ] || fail "$name.1: line longer than 80 columns: $long"
done
if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "manual pages checked"
