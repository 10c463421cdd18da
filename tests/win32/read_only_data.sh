#!/usr/bin/env bash
# The record check on a copy of a shipped file whose .data section is marked
# read-only: it must fail, naming the gauge and the record.
# usage: read_only_data.sh SHIPPED_RECORDS MODULE.gau
set -uo pipefail
source "$(dirname "$0")/pe_edit.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2" "$work/readonly.gau"
pe_section_flags "$work/readonly.gau" .data 0x7fffffff 0 || exit 1
"$1" "$work/readonly.gau" >"$work/out.txt"
status=$?
cat "$work/out.txt"
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status, expected 1"; exit 1; }
grep -q '^readonly.gau: gauge "oil_pressure": element at depth 1 .* lies in read-only .data$' "$work/out.txt" ||
  { echo "FAIL: no record of gauge oil_pressure named as lying in read-only .data"; exit 1; }
