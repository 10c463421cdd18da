#!/usr/bin/env bash
# The manual's table of gauges (docs/gauges.md, between its "gauge table"
# comments) is the modules' own: what 'panelhost inspect --guide --table'
# writes from the module files, their notes, their dials' ranges and their
# default widths. Fails with the difference where the manual says otherwise;
# with --write, puts the modules' table in its place.
#
# usage: docs_gauge_table.sh [--write] PANELHOST DOC MODULE.gau...
set -uo pipefail
write=0
if [ "${1:-}" = --write ]; then
  write=1
  shift
fi
if [ $# -lt 3 ]; then
  echo "usage: docs_gauge_table.sh [--write] PANELHOST DOC MODULE.gau..." >&2
  exit 2
fi
panelhost=$1 doc=$2
shift 2
rewrite="cmake --build --preset native --target gauge_table"
begin='<!-- gauge table:' end='<!-- end of gauge table -->'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -f "$doc" ] || { echo "FAIL $doc is missing"; exit 1; }
begins=$(grep -c -F -- "$begin" "$doc")
ends=$(grep -c -x -F -- "$end" "$doc")
if [ "$begins" != 1 ] || [ "$ends" != 1 ]; then
  echo "FAIL $doc: the table of gauges needs one line starting '$begin' and one line '$end' after it" \
       "(found $begins and $ends)"
  exit 1
fi
if ! timeout 60 "$panelhost" inspect --guide --table "$@" >"$work/table.md" 2>"$work/errors.txt"; then
  echo "FAIL panelhost inspect --guide --table could not read the modules:"
  cat "$work/errors.txt"
  exit 1
fi
awk -v begin="$begin" -v end="$end" -v table="$work/table.md" '
  index($0, begin) == 1 { print; while ((getline line < table) > 0) print line; skipping = 1; next }
  $0 == end { skipping = 0 }
  !skipping { print }
' "$doc" >"$work/doc.md"

if [ "$write" = 1 ]; then
  if cmp -s "$doc" "$work/doc.md"; then
    echo "$doc: the table of gauges is already the modules'"
  else
    cp "$work/doc.md" "$doc" && echo "$doc: wrote the modules' table of gauges"
  fi
  exit 0
fi
if ! diff -u --label "$doc" --label "the modules" "$doc" "$work/doc.md"; then
  echo "FAIL $doc: the table of gauges is not what the modules say (- the manual, + the modules)."
  echo "     Change a module's guide.h or scale, not the table; then rewrite the table with: $rewrite"
  exit 1
fi
echo "ok: $doc's table of gauges is the modules' ($# modules)"
