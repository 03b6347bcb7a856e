#!/usr/bin/env bash
# XScreenSaver's settings file asks only for what the hack takes: every
# option its arguments name is one that -help lists, taking a value where
# the argument has one (%), and the hack accepts each slider's low, high
# and default value (it reads the whole line before -help prints).
#   settings.sh SETTINGS_XML HACK
set -u
xml=$1 hack=$2
failures=0
fail() { echo "FAIL ($(basename "$xml")): $*"; failures=$((failures + 1)); }

help=$("$hack" -help) || { echo "FAIL: $hack -help exited $?"; exit 1; }
kind() {  # flag, value, or nothing for an option -help does not list
  printf '%s\n' "$help" | sed -n -E "s/^ +$1 [^ ].*/value/p; s/^ +$1( {2,}.*)?\$/flag/p" | head -n 1
}
checked=0
while read -r element; do
  for attribute in arg arg-set arg-unset; do
    argument=$(printf '%s' "$element" | sed -n -E "s/.* $attribute=\"([^\"]*)\".*/\\1/p")
    [ -n "$argument" ] || continue
    read -r option value <<< "$argument"
    want=flag
    [ -n "${value:-}" ] && want=value
    got=$(kind "$option")
    if [ "$got" != "$want" ]; then
      case $got in
        flag) fail "$attribute=\"$argument\": $option takes no value in -help" ;;
        value) fail "$attribute=\"$argument\": $option takes a value in -help" ;;
        *) fail "$attribute=\"$argument\": -help lists no $option" ;;
      esac
      continue
    fi
    checked=$((checked + 1))
    [ "$want" = value ] || continue
    for bound in low high default; do
      number=$(printf '%s' "$element" | sed -n -E "s/.* $bound=\"([^\"]*)\".*/\\1/p")
      [ -n "$number" ] || continue
      "$hack" "$option" "${value//%/$number}" -help > /dev/null 2> "${TMPDIR:-/tmp}/settings.$$" ||
        fail "$option ${value//%/$number} ($bound): $(cat "${TMPDIR:-/tmp}/settings.$$")"
    done
  done
done < <(tr '\n' ' ' < "$xml" | grep -o -E '<(command|number|boolean|select|option|string|file)[^>]*>')
rm -f "${TMPDIR:-/tmp}/settings.$$"
[ "$checked" -ge 2 ] || fail "only $checked arguments found"
if [ "$failures" -ne 0 ]; then echo "$failures failed"; exit 1; fi
echo "$(basename "$xml"): its $checked arguments are options of $(basename "$hack")"
