#!/usr/bin/env bash
# The installed tree: `cmake --install BUILD --prefix P` into a fresh P, then from P alone
#   - every program of the list is in P/bin and answers --version;
#   - every program has its manual page in P/share/man/man1;
#   - kavo runs the bundled example from P/share/kavo-toolkit/examples and gives the same
#     result files as the kavo of the build tree;
#   - recfmt writes and reads a record;
#   - the pixmap folders of the window programs, the desktop entries and the icons are there;
#   - no text file of the tree names the build or source folder (nothing points back).
#   install_tree.sh BUILD_DIR SOURCE_DIR VERSION PROGRAM...
set -uo pipefail
build=${1:?BUILD_DIR}
src=${2:?SOURCE_DIR}
version=${3:?VERSION}
shift 3
unset DISPLAY WAYLAND_DISPLAY
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix="$tmp/prefix with blank"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; echo "FAIL: cmake --install"; exit 1; }

for prog in "$@"; do
  [ -x "$prefix/bin/$prog" ] || { fail "$prog not installed"; continue; }
  v=$("$prefix/bin/$prog" --version 2>&1)
  [ "$v" = "$prog (kavo toolkit) $version" ] || fail "installed $prog --version: [$v]"
  [ -f "$prefix/share/man/man1/$prog.1" ] || fail "no manual page for $prog"
done
# Nothing but the programs of the list in bin (no test or benchmark program).
for f in "$prefix"/bin/*; do
  name=$(basename "$f")
  case " $* " in *" $name "*) ;; *) fail "bin holds $name, which is not a program of the list" ;; esac
done

# kavo on the bundled example, from the installed tree only.
example="$prefix/share/kavo-toolkit/examples"
[ -x "$example/run.sh" ] || fail "example run script not installed"
mkdir -p "$tmp/installed" "$tmp/built"
cp "$example"/tracer/*.inp "$tmp/installed/"
cp "$src"/examples/tracer/*.inp "$tmp/built/"
(cd "$tmp/installed" && "$prefix/bin/kavo" >stdout.txt 2>&1) || fail "installed kavo: status $?"
(cd "$tmp/built" && "$build/bin/kavo" >stdout.txt 2>&1) || fail "built kavo: status $?"
outs=$(cd "$tmp/built" && ls *.out 2>/dev/null)
[ -n "$outs" ] || fail "the example run wrote no .out file"
# The echo file carries the time of the run; everything else must be identical.
for f in $outs; do
  cmp -s <(grep -v "Date and Time :" "$tmp/built/$f") <(grep -v "Date and Time :" "$tmp/installed/$f") ||
    fail "installed kavo: $f differs from the build tree's"
done
bash "$example/run.sh" "$tmp/run-script" "$prefix/bin/kavo" >"$tmp/run.log" 2>&1 ||
  { cat "$tmp/run.log"; fail "installed examples/run.sh"; }

# recfmt from the installed tree.
w=$("$prefix/bin/recfmt" write '(1P,E13.5)' d:123.45)
[ "$w" = "  1.23450E+02" ] || fail "installed recfmt write: [$w]"
r=$(printf '  12.5    7\n' | "$prefix/bin/recfmt" read '(F8.2,I5)' d i | tr '\n' ' ')
[ "$r" = "12.5 7 " ] || fail "installed recfmt read: [$r]"

# Data of the window programs.
for folder in MORV morv2 Nivello; do
  [ -n "$(ls -A "$prefix/share/kavo-toolkit/pixmaps/$folder" 2>/dev/null)" ] ||
    fail "pixmap folder $folder missing or empty"
done
if [ -x "$prefix/bin/morv" ]; then
  for p in morv morv2; do
    d="$prefix/share/applications/$p.desktop"
    [ -f "$d" ] || { fail "no desktop entry $p.desktop"; continue; }
    grep -qx "Exec=$p" "$d" || fail "$p.desktop does not start $p"
    grep -qx "Icon=$p" "$d" || fail "$p.desktop names another icon"
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$p.svg" ] || fail "no icon $p.svg"
    if ! command -v desktop-file-validate >/dev/null; then
      fail "desktop-file-validate is not installed (scripts/deps test)"
    else
      hints=$(desktop-file-validate "$d" 2>&1) || fail "$p.desktop does not validate: $hints"
      [ -z "$hints" ] || fail "$p.desktop: $hints"
    fi
  done
fi
for doc in README.md LICENSE CHANGELOG.md; do
  [ -f "$prefix/share/doc/kavo-toolkit/$doc" ] || fail "$doc not installed"
done

# No text file of the installed tree refers to the build or source folder (the debugging data
# of the programs names the sources, as it should).
if grep -rlIF -e "$build" -e "$src" "$prefix" >"$tmp/refs" 2>/dev/null; then
  fail "files naming the build or source folder: $(tr '\n' ' ' <"$tmp/refs")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "installed tree in a fresh prefix checked ($# programs)"
