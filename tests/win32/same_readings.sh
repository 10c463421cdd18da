#!/usr/bin/env bash
# Runs one panel script with the native host on the native modules and with
# the 32-bit host on the shipped files; every printed line must be the same.
# usage: same_readings.sh NATIVE_PANELHOST NATIVE_GAUGES EMULATOR I386_PANELHOST WIN32_GAUGES SCRIPT
set -uo pipefail
native=$1 native_gauges=$2 emulator=$3 shipped=$4 shipped_gauges=$5 script=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$native" "$native_gauges/lubepress.gau" "$shipped_gauges/lubepress.gau"; do
  [ -e "$f" ] || { echo "$f is missing (build the native and win32 presets)"; exit 1; }
done
"$native" run --gauges "$native_gauges" "$script" >"$work/native.txt" || { echo "the native run failed"; exit 1; }
"$emulator" "$shipped" run --gauges "$shipped_gauges" "$script" >"$work/shipped.txt" || { echo "the shipped run failed"; exit 1; }
grep -q reading "$work/native.txt" || { echo "no readings printed"; exit 1; }
if ! diff -u --label native "$work/native.txt" --label shipped "$work/shipped.txt"; then
  echo "FAIL: the shipped modules print other readings than the native ones"
  exit 1
fi
echo "$(grep -c reading "$work/native.txt") readings, the same to the last bit"
