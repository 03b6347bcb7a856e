#!/usr/bin/env bash
# A manual page knows every option its program's help prints, and names no
# option the help does not: each option line of the help (indented, starting
# with a dash) has an entry in the page's OPTIONS, and each entry there is
# one of them; and an option takes a value in the one where it does in the
# other (in the help, a word one blank after the name). An entry that says
# "Needs LIBRARY." (or "Needs A or B.") is printed by the help unless the
# build lacks that library (each of them), which the arguments after the
# help option name.
#   manpage.sh PAGE PROGRAM HELP_OPTION [LIBRARY_THE_BUILD_LACKS...]
set -u
page=$1 program=$2 help=$3
shift 3
lacking=" $* "
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL ($(basename "$page")): $*"; failures=$((failures + 1)); }

"$program" "$help" > "$work/help" 2>&1 || { echo "FAIL: $program $help exited $?: $(cat "$work/help")"; exit 1; }
grep -o -E '^ +--?[a-z][a-z0-9-]*' "$work/help" | tr -d ' ' > "$work/printed"
[ -s "$work/printed" ] || { echo "FAIL: $program $help lists no options"; exit 1; }
# The help option itself is one, printed or not.
{ cat "$work/printed"; echo "$help"; } | sort -u > "$work/help-options"

MANWIDTH=200 man --warnings -l "$page" > "$work/page" 2> "$work/warnings" || fail "man cannot render it"
[ -s "$work/warnings" ] && fail "man warns: $(cat "$work/warnings")"
# The entries: the lines of OPTIONS that start with a dash at the tag's
# indentation.
sed -n '/^OPTIONS/,/^[A-Z]/p' "$work/page" | grep -o -E '^ {7}--?[a-z][a-z0-9-]*' | tr -d ' ' | sort -u > "$work/page-options"
[ -s "$work/page-options" ] || fail "no OPTIONS entries"

# Each entry's option and the libraries its text says it needs.
sed -n '/^OPTIONS/,/^[A-Z]/p' "$work/page" |
  awk '/^       --?[a-z]/ { if (name != "") print name, needs; name = $1; needs = ""; text = "" }
       name != "" { text = text " " $0; gsub(/ +/, " ", text)
                    if (needs == "" && match(text, /Needs [A-Za-z0-9+-]+( or [A-Za-z0-9+-]+)*\./)) {
                      needs = substr(text, RSTART + 6, RLENGTH - 7); gsub(/ or /, " ", needs) } }
       END { if (name != "") print name, needs }' > "$work/page-needs"
# Whether this build lacks everything an entry needs (no needs: it lacks none).
absent() {
  local needs library
  needs=$(awk -v o="$1" '$1 == o { $1 = ""; print }' "$work/page-needs")
  [ -n "${needs// /}" ] || return 1
  for library in $needs; do [[ $lacking == *" $library "* ]] || return 1; done
}

while read -r option; do
  if ! grep -qxF -- "$option" "$work/page-options"; then
    fail "$option is in $program $help but has no entry"
  elif absent "$option"; then
    fail "$option is in $program $help, though the page says it needs what this build lacks"
  fi
done < "$work/help-options"
while read -r option; do
  grep -qxF -- "$option" "$work/help-options" || absent "$option" ||
    fail "the page describes $option, which $program $help does not print"
done < "$work/page-options"

# NAME flag|value, from the help's option lines and the page's tags (.B for
# a flag, .BI with the value's name in italics).
sed -n -E 's/^ +(--?[a-z][a-z0-9-]*) [^ ].*/\1 value/p; s/^ +(--?[a-z][a-z0-9-]*)( {2,}.*)?$/\1 flag/p' "$work/help" |
  sort -u > "$work/help-kinds"
awk '/^\.SH OPTIONS/ { inside = 1; next } /^\.SH/ { inside = 0 }
     inside && previous == ".TP" { name = $2; gsub(/\\/, "", name); print name, ($1 == ".BI" ? "value" : "flag") }
     { previous = $0 }' "$page" | sort -u > "$work/page-kinds"
while read -r option kind; do
  other=$(awk -v o="$option" '$1 == o { print $2 }' "$work/page-kinds")
  [ -n "$other" ] && [ "$other" != "$kind" ] && fail "$option takes a value in one of $program $help and the page, not in the other"
done < "$work/help-kinds"

if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "$(basename "$page"): all $(wc -l < "$work/help-options") options of $(basename "$program") $help described"
