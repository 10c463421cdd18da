#!/usr/bin/env bash
# A folder that holds a gauge module but is not in GAUGE_MODULES stops the
# configure with a message naming it; a folder with another resource script,
# and a listed module, do not.
#
# usage: module_folders.sh CMAKE SOURCE_DIR
set -uo pipefail
cmake=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/listed" "$work/tree/newgauge" "$work/tree/tools"
touch "$work/tree/listed/listed.rc" "$work/tree/tools/icons.rc"
cat >"$work/check.cmake" <<END
cmake_minimum_required(VERSION 3.25)
include($source/cmake/ModuleFolders.cmake)
check_module_folders(\${TREE} listed)
END
failures=0
run() {  # run NAME WANT_STATUS WANT_REGEX
  local out status
  out=$("$cmake" -DTREE="$work/tree" -P "$work/check.cmake" 2>&1)  # its lines wrapped: compared as one
  status=$?
  if { [ "$2" = 0 ] && [ "$status" -ne 0 ]; } || { [ "$2" != 0 ] && [ "$status" -eq 0 ]; } || ! grep -qE -- "$3" <<<"$(tr -s '[:space:]' ' ' <<<"$out")$status"; then
    echo "FAIL $1 (status $status):"; sed 's/^/    | /' <<<"$out"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}
run "listed module and other scripts pass" 0 '^ *0$'
touch "$work/tree/newgauge/newgauge.rc"
run "unlisted module stops the configure" 1 'newgauge/newgauge\.rc: the folder newgauge holds a gauge module, but newgauge is not in.*GAUGE_MODULES'
[ "$failures" -eq 0 ]
