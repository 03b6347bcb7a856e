#!/usr/bin/env bash
# No shipped program may hold a function of the testing library (the oracle
# and the test hooks): each is linked into the tests and the benchmark only.
#   shipped_symbols.sh NM TESTING_LIBRARY PROGRAM...
set -u
nm=$1 library=$2
shift 2
# The library's own functions: defined text symbols, by their names.
"$nm" --defined-only -C "$library" | awk '$2 == "T" { $1 = $2 = ""; sub(/^ +/, ""); print }' |
  grep -v -e '(anonymous namespace)' -e '^\.' | sort -u > "${TMPDIR:-/tmp}/testing-symbols.$$"
trap 'rm -f "${TMPDIR:-/tmp}/testing-symbols.$$"' EXIT
[ -s "${TMPDIR:-/tmp}/testing-symbols.$$" ] || { echo "FAIL: $library defines no functions"; exit 1; }
failures=0
for program in "$@"; do
  found=$("$nm" -C "$program" | awk '{ $1 = $2 = ""; sub(/^ +/, ""); print }' | sort -u |
    comm -12 - "${TMPDIR:-/tmp}/testing-symbols.$$")
  if [ -n "$found" ]; then
    echo "FAIL: $(basename "$program") holds test code:"
    echo "$found" | sed 's/^/  /'
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "$# programs hold none of the $(wc -l < "${TMPDIR:-/tmp}/testing-symbols.$$") testing functions"
