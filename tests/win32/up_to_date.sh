#!/usr/bin/env bash
# The win32/* checks read the shipped files in build/win32, which the native
# build does not make: before they run, the win32 build must be there and
# have nothing left to do, or they would check files older than the sources.
#
# usage: up_to_date.sh WIN32_BUILD_DIR
set -uo pipefail
build=$1
if [ ! -f "$build/build.ninja" ]; then
  echo "$build is not configured, so there are no shipped files to check:"
  echo "run cmake --preset win32 && cmake --build --preset win32 (after the native build: it uses artgen)"
  exit 1
fi
# A dry run lists every step the build would take; "no work to do" means none.
if ! plan=$(ninja -C "$build" -n 2>&1); then
  echo "$build cannot say what it would build:"
  sed 's/^/    | /' <<<"$plan" | head -20
  exit 1
fi
if ! grep -q 'no work to do' <<<"$plan"; then
  echo "$build is older than the sources: run cmake --build --preset win32"
  echo "steps it would take:"
  grep -E '^\[[0-9]+/[0-9]+\]' <<<"$plan" | head -10 | sed 's/^/    /'
  exit 1
fi
echo "$build is up to date"
