#!/bin/sh
# Runs one Windows program of the tests under Wine:  wine-run.sh WINE PROGRAM [ARGS...]
# Its output goes to a file that is printed when the program ends. Wine starts its desktop
# process on demand from the first program that needs a window, and that process inherits the
# program's output; were the output CTest's pipe, CTest would wait for the desktop process to
# end too, long after the test itself has finished.
wine=$1
shift
out=$(mktemp "${TMPDIR:-/tmp}/velmora-run.XXXXXX") || exit 125
show() {
  cat "$out"
  rm -f "$out"
}
trap 'show; exit 143' TERM
trap 'show; exit 130' INT
"$wine" "$@" >"$out" 2>&1 </dev/null
code=$?
show
exit $code
