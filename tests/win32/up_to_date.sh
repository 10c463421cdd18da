#!/usr/bin/env bash
# The win32/* checks read the shipped files in build/win32, which the native
# build does not make: before they run, the win32 build is brought up to date
# (nothing to do after scripts/test built it), so that they never check files
# older than the sources. Without a configured win32 build there is nothing to
# check, and the message says how to make one.
#
# usage: up_to_date.sh WIN32_BUILD_DIR
set -uo pipefail
build=$1
if [ ! -f "$build/build.ninja" ]; then
  echo "$build is not configured, so there are no shipped files to check:"
  echo "run cmake --preset win32 && cmake --build --preset win32 (after the native build: it uses artgen)"
  exit 1
fi
if ! log=$(cmake --build "$build" 2>&1); then
  echo "$build could not be brought up to date from the sources, so the shipped files are not checked:"
  tail -20 <<<"$log" | sed 's/^/    | /'
  exit 1
fi
echo "$build is up to date"
