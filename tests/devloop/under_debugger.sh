#!/usr/bin/env bash
# panelhost runs under gdb: the debugger reads each module from the path the
# host loaded it by, stops at a breakpoint in a module's callback, and the
# run ends. A path only the host's own process can open (a descriptor of its
# own) makes gdb block for good, so the run has a time limit that fails.
#
# usage: under_debugger.sh PANELHOST GAUGES_DIR
set -uo pipefail
panelhost=$1 gauges=$2
if ! command -v gdb >/dev/null; then
  echo "gdb is not installed: nothing to check"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/oil.panel" <<END
gauges $gauges
place lubepress!oil_pressure as oil
token 418 11520
tick 3
expect reading oil 1 80 0.01
END

# gdb blocked in an open() ignores the polite signal: the kill follows.
timeout -k 10 120 gdb -batch -nx -ex 'set breakpoint pending on' -ex 'set debuginfod enabled off' \
  -ex 'break needle_l' -ex run -ex 'bt 1' -ex 'delete' -ex continue \
  --args "$panelhost" run "$work/oil.panel" >"$work/gdb.txt" 2>&1
status=$?
problems=()
{ [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; } && problems+=("gdb did not finish within 120 s")
grep -q 'Breakpoint 1, .*needle_l' "$work/gdb.txt" || problems+=("the breakpoint in lubepress's needle_l was not hit")
grep -q 'exited normally' "$work/gdb.txt" || problems+=("panelhost did not exit normally under gdb")
if [ ${#problems[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${problems[@]}"
  sed 's/^/    | /' "$work/gdb.txt" | tail -30
  exit 1
fi
echo "ok: $(grep -m1 'Breakpoint 1, ' "$work/gdb.txt")"
echo "    and ran to the end"
