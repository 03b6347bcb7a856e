#!/usr/bin/env bash
# The saver must need only DLLs that every Windows has.
set -u
objdump=$1 program=$2
allowed='^(kernel32|user32|gdi32|advapi32|msvcrt|shell32|comctl32|ole32)\.dll$'
names=$("$objdump" -p "$program" | awk '/DLL Name:/ {print tolower($3)}')
[ -n "$names" ] || { echo "no imports found in $program"; exit 1; }
bad=$(echo "$names" | grep -Ev "$allowed")
echo "imports: $(echo $names)"
if [ -n "$bad" ]; then echo "not a Windows system DLL: $bad"; exit 1; fi
