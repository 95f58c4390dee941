#!/usr/bin/env bash
# Lists the tests of the last CTest run that skipped, each with the reason
# it gave, so that a skip is never silent. Reads CTest's own log.
set -u
log=${1:-Testing/Temporary/LastTest.log}
[ -f "$log" ] || exit 0
awk '
  / Skipped$/ { if ((getline reason) > 0) pending = reason; next }
  /^\[  SKIPPED \] [^ ]+ \(/ {
    why = pending
    if (why == "" || why ~ /^\[  SKIPPED \]/) why = "(no reason given)"
    lines[++n] = "  " $4 ": " why
    pending = ""
  }
  END {
    if (n == 0) exit
    print "Skipped, with the reason each gave:"
    for (k = 1; k <= n; k++) print lines[k]
  }' "$log"
