#!/usr/bin/env bash
# check_module.sh on copies of a shipped file with one fault each: every one
# must fail, saying what is wrong.
# usage: check_module_damaged.sh MODULE.gau EXPECTED.txt
set -uo pipefail
here=$(dirname "$0")
source "$here/pe_edit.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# damaged NAME MESSAGE EDIT...: runs EDIT on a copy named NAME.gau, then the check.
damaged() {
  local name=$1 message=$2
  shift 2
  cp "$module" "$work/$name.gau"
  "$@" "$work/$name.gau" || { echo "FAIL $name: cannot make the copy"; failures=$((failures + 1)); return; }
  "$here/check_module.sh" "$work/$name.gau" "$expected" >"$work/out.txt"
  local status=$?
  if [ $status -ne 1 ] || ! grep -q "^$name: $message" "$work/out.txt"; then
    echo "FAIL $name: exit status $status, expected 1 and '$name: $message'"
    sed 's/^/    | /' "$work/out.txt"
    failures=$((failures + 1))
  else
    echo "ok   $(grep "^$name: $message" "$work/out.txt")"
  fi
}

# The file header's characteristics are the high half of the 32 bits at PE + 20.
clear_dll_bit() {
  local at=$(($(pe_u32 "$1" 60) + 20))
  pe_put_u32 "$1" $at $(($(pe_u32 "$1" $at) & ~(0x2000 << 16)))
}
# The first export name "ImportTable" spelt "ImportTablf".
rename_export() {
  local at
  at=$(grep -obaF ImportTable "$1" | head -n1 | cut -d: -f1) || return 1
  printf 'f' | dd of="$1" bs=1 seek=$((at + 10)) conv=notrunc status=none
}

module=$1 expected=$2
damaged not_a_dll 'not a DLL' clear_dll_bit
damaged renamed_export "exports are 'ImportTablf Linkage '" rename_export
[ $failures -eq 0 ]
