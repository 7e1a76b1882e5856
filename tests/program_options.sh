#!/usr/bin/env bash
# The standard options of every program, without a display:
#   NAME --version   prints exactly "NAME (kavo toolkit) VERSION" on standard output, status 0,
#                    nothing on standard error
#   NAME --help      prints a usage text naming the program on standard output, status 0,
#                    nothing on standard error
# and the command line of kavo, which takes no arguments but these two: a table of wrong
# command lines, each answered by the usage on standard error, nothing on standard output,
# status 2, and no file written.
#   program_options.sh BIN_DIR VERSION PROGRAM...
set -uo pipefail
bin=${1:?BIN_DIR}
version=${2:?VERSION}
shift 2
[ $# -gt 0 ] || { echo "no programs given"; exit 1; }

unset DISPLAY WAYLAND_DISPLAY
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run NAME ARGS...: runs BIN_DIR/NAME in an empty folder; sets status, out, err.
run() {
  local prog=$1
  shift
  rm -rf "$tmp/cwd" && mkdir "$tmp/cwd"
  (cd "$tmp/cwd" && timeout 20 "$bin/$prog" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null)
  status=$?
  out=$(cat "$tmp/out")
  err=$(cat "$tmp/err")
}

for prog in "$@"; do
  [ -x "$bin/$prog" ] || { fail "$prog: not built in $bin"; continue; }

  run "$prog" --version
  [ "$status" -eq 0 ] || fail "$prog --version: status $status"
  [ "$out" = "$prog (kavo toolkit) $version" ] || fail "$prog --version printed [$out]"
  [ "$(wc -l <"$tmp/out")" -eq 1 ] || fail "$prog --version: not exactly one line"
  [ -z "$err" ] || fail "$prog --version wrote to standard error: $err"

  run "$prog" --help
  [ "$status" -eq 0 ] || fail "$prog --help: status $status"
  first=$(head -1 "$tmp/out")
  case "$first" in
    "usage: $prog"* | "Aufruf: $prog"*) ;;
    *) fail "$prog --help: first line is not its usage: [$first]" ;;
  esac
  grep -q -- "--version" "$tmp/out" || fail "$prog --help does not mention --version"
  [ -z "$err" ] || fail "$prog --help wrote to standard error: $err"
  [ -z "$(ls -A "$tmp/cwd")" ] || fail "$prog --help left files: $(ls -A "$tmp/cwd")"
done

# kavo accepts no argument but --version and --help, each alone.
case " $* " in
  *" kavo "*)
    wrong_lines=(
      "--verbose"          # an unknown option
      "control.inp"        # a file name: kavo reads control.inp without being told
      "--version --help"   # two known options
      "--help extra"       # a known option with something after it
      "-h"                 # no short forms
      "--Version"          # options are case sensitive
      ""                   # an empty argument is still an argument
    )
    for line in "${wrong_lines[@]}"; do
      if [ -z "$line" ]; then args=(""); else read -r -a args <<<"$line"; fi
      run kavo "${args[@]}"
      [ "$status" -eq 2 ] || fail "kavo [$line]: status $status, expected 2"
      [ -z "$out" ] || fail "kavo [$line] wrote to standard output: $out"
      case "$err" in "usage: kavo"*) ;; *) fail "kavo [$line]: no usage on standard error: [$err]" ;; esac
      [ -z "$(ls -A "$tmp/cwd")" ] || fail "kavo [$line] wrote files: $(ls -A "$tmp/cwd")"
    done
    # Without arguments kavo runs: in an empty folder it stops on the missing control file.
    run kavo
    [ "$status" -ne 0 ] || fail "kavo without control.inp ended with status 0"
    case "$err$out" in *"usage"*) fail "kavo without arguments printed its usage" ;; esac
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "checked $# programs"
