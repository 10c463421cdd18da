#!/usr/bin/env bash
# What panelhost says about a command line it cannot follow: one line on
# stderr naming what is wrong (and the nearest option or verb for a slip),
# exit status 2, and nothing written. Then the files it writes: a failed
# write keeps the previous picture, and a script that cannot be read is an
# error, never "0 passed, 0 failed" with success.
#
# usage: cli_messages.sh PANELHOST GAUGES_DIR TESTING_MD (docs/testing.md, which holds the script table)
set -uo pipefail
panelhost=$1 gauges=$2 table_doc=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0 cases=0
fail() {
  failures=$((failures + 1))
  echo "FAIL $1: $2"
  sed 's/^/    | /' "$work/err.txt" | head -10
}

# says NAME STATUS LINE -- ARGS...: stderr must be exactly LINE.
says() {
  local name=$1 want_status=$2 want=$3
  shift 4
  cases=$((cases + 1))
  timeout 60 "$panelhost" "$@" >"$work/out.txt" 2>"$work/err.txt"
  local status=$?
  if [ "$status" -ne "$want_status" ]; then
    fail "$name" "exit status $status, expected $want_status"
  elif [ "$(cat "$work/err.txt")" != "$want" ]; then
    fail "$name" "expected the one line: $want"
  else
    echo "ok   $name: $want"
  fi
}

# says_like NAME STATUS REGEX -- ARGS...: stderr must be one line matching REGEX.
says_like() {
  local name=$1 want_status=$2 want=$3
  shift 4
  cases=$((cases + 1))
  timeout 60 "$panelhost" "$@" >"$work/out.txt" 2>"$work/err.txt"
  local status=$?
  if [ "$status" -ne "$want_status" ]; then
    fail "$name" "exit status $status, expected $want_status"
  elif [ "$(wc -l <"$work/err.txt")" -ne 1 ] || ! grep -qE -- "$want" "$work/err.txt"; then
    fail "$name" "expected one line like /$want/"
  else
    echo "ok   $name: $(cat "$work/err.txt")"
  fi
}

mkdir empty_folder
printf 'not a module\n' >a_file

# ---- the command line -------------------------------------------------------------
says scale-zero        2 "panelhost render: --scale: expected a number from 0.05 to 8, got '0'" -- render --scale 0
says scale-text        2 "panelhost render: --scale: expected a number from 0.05 to 8, got 'big'" -- render --scale big
says ticks-fraction    2 "panelhost render: --ticks: expected a whole number from 0 to 1000000, got '2.5'" -- render --ticks 2.5
says port-range        2 "panelhost serve: --port: expected a whole number from 0 to 65535, got '65536'" -- serve --port 65536
says misspelt-option   2 "panelhost render: unknown option --panle; did you mean --panel?" -- render --panle x.cfg
says misspelt-scale    2 "panelhost render: unknown option --scael; did you mean --scale?" -- render --scael 2
says other-verbs-opt   2 "panelhost render: unknown option --port (only serve takes it)" -- render --port 80
says unknown-option    2 "panelhost run: unknown option --xyzzy ('panelhost run --help' lists the options)" -- run --xyzzy a.panel
says misspelt-verb     2 "panelhost: unknown verb 'rnu'; did you mean run? ('panelhost --help' lists the verbs)" -- rnu a.panel
says missing-value     2 "panelhost render: --panel needs a value: --panel PATH" -- render --panel
says option-as-value   2 "panelhost render: --out needs a value: --out FILE.png, got the option --night" -- render --out --night
says flag-with-value   2 "panelhost render: --night takes no value" -- render --night=yes
says stray-operand     2 "panelhost render: unexpected argument 'panel.cfg' (this verb takes options only)" -- render panel.cfg
says no-script         2 "panelhost run: no SCRIPT given ('panelhost run --help' tells more)" -- run --strict
says gauges-missing    2 "panelhost render: --gauges: no folder /nonexistent" -- render --gauges /nonexistent
says gauges-empty      2 "panelhost run: --gauges: empty_folder holds no .gau module files" -- run --gauges empty_folder a.panel
says gauges-a-file     2 "panelhost serve: --gauges: a_file is a file, not a folder of modules" -- serve --gauges a_file
says panel-missing     2 "panelhost render: --panel: cannot open nosuch.cfg: no such file or folder" -- render --panel nosuch.cfg
says out-jpeg          2 "panelhost render: --out: cannot write x.jpg: pictures are written as PNG only, to a file named .png" -- render --out x.jpg
says out-no-folder     2 "panelhost render: --out: cannot write /nonexistent/dir/x.png: the folder /nonexistent/dir does not exist" -- render --out /nonexistent/dir/x.png
says expect-missing-gap 2 "panelhost check: --expect-missing: expected module names separated by commas (e.g. gps_500,radar), got 'gps_500,,radar'" -- check --expect-missing gps_500,,radar x.cfg
says expect-missing-end 2 "panelhost render: --expect-missing: expected module names separated by commas (e.g. gps_500,radar), got 'radar,'" -- render --expect-missing radar,
mkdir folder.png
says out-folder        2 "panelhost render: --out: cannot write folder.png: that is a folder" -- render --out folder.png
[ -e x.jpg ] && fail out-jpeg "x.jpg was written"

cases=$((cases + 1))
if "$panelhost" --version | grep -qE '^panelhost [0-9]+\.[0-9]+\.[0-9]+$' &&
  "$panelhost" inspect "$gauges/lubepress.gau" | head -1 | grep -qE '^panelhost [0-9]+\.[0-9]+\.[0-9]+$'; then
  echo "ok   version: $("$panelhost" --version)"
else
  : >"$work/err.txt"
  fail version "--version, or the first line of inspect, is not 'panelhost X.Y.Z'"
fi

# ---- scripts that cannot be read ----------------------------------------------------
printf 'print hello\n' >good.panel
printf 'print hello\n' >unreadable.panel
chmod 000 unreadable.panel
mkdir folder.panel
says script-folder     2 "folder.panel: cannot open: it is a directory" -- run folder.panel
says script-missing    2 "nosuch.panel: cannot open: No such file or directory" -- run nosuch.panel
# Root reads any file, so as root the host runs as nobody here; that it then
# reads the readable script shows the refusal comes from the file's mode.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  chmod 755 "$work"
fi
cases=$((cases + 1))
timeout 60 "${as_user[@]}" "$panelhost" run good.panel >"$work/out.txt" 2>"$work/err.txt"
if [ $? -ne 0 ] || ! grep -qx hello "$work/out.txt"; then
  fail script-readable "cannot run good.panel as ${as_user[*]:-this user}"
else
  echo "ok   script-readable: as ${as_user[*]:-this user}"
fi
cases=$((cases + 1))
timeout 60 "${as_user[@]}" "$panelhost" run unreadable.panel >"$work/out.txt" 2>"$work/err.txt"
status=$?
if [ $status -ne 2 ] || [ "$(cat "$work/err.txt")" != "unreadable.panel: cannot open: Permission denied" ]; then
  fail script-unreadable "exit status $status, expected 2 and the one line: unreadable.panel: cannot open: Permission denied"
else
  echo "ok   script-unreadable: $(cat "$work/err.txt")"
fi
says folder-beside-good 2 "folder.panel: cannot open: it is a directory" -- run good.panel folder.panel
cases=$((cases + 1))
if [ -s "$work/out.txt" ]; then
  fail nothing-run "a run missing a script ran the others or counted them: $(head -3 "$work/out.txt")"
else
  echo "ok   nothing-run: no script run, no 'passed' line"
fi

# ---- run --junit never writes over a script --------------------------------------------
cp good.panel kept.panel
printf 'print hello\n' >script.xml
says junit-not-xml     2 "panelhost run: --junit: cannot write good.panel: a JUnit report is written to a file named .xml" \
  -- run --junit good.panel kept.panel good.panel
says junit-is-script   2 "panelhost run: --junit: cannot write ./script.xml: it is the script script.xml, one of those being run; nothing was run" \
  -- run --junit ./script.xml good.panel script.xml
mkdir -p linked
ln -sf ../script.xml linked/report.xml
says junit-linked      2 "panelhost run: --junit: cannot write linked/report.xml: it is the script script.xml, one of those being run; nothing was run" \
  -- run --junit linked/report.xml script.xml
cases=$((cases + 1))
if cmp -s good.panel kept.panel && [ "$(cat script.xml)" = "print hello" ] && ! grep -q passed "$work/out.txt"; then
  echo "ok   junit-scripts-kept: the scripts are as they were, and nothing was run"
else
  : >"$work/err.txt"
  fail junit-scripts-kept "a script was overwritten by the report, or the run went ahead"
fi

# ---- what scripts say -----------------------------------------------------------------
script() {  # script NAME: standard input after a 'gauges' line, as NAME.panel
  { echo "gauges $gauges"; cat; } >"$1.panel"
  echo "$1.panel"
}
says misspelt-avar 0 'misspelt.panel:2: warning: the aircraft has no variable "FUEL TANK LEFT MAN LEVEL"; did you mean "FUEL TANK LEFT MAIN LEVEL"?' \
  -- run "$(script misspelt <<<$'avar "FUEL TANK LEFT MAN LEVEL" percent 25\nexpect avar "fuel tank left man level" percent 25')"
says_like live-overwrites-avar 0 '^overwritten\.panel:3: warning: the live aircraft changed "FUEL TANK LEFT MAIN LEVEL" from 25 to [0-9.]+ percent on the next update' \
  -- run "$(script overwritten <<<$'aircraft live\navar "FUEL TANK LEFT MAIN LEVEL" percent 25\ntick\navar "FUEL TANK LEFT MAIN LEVEL" percent 25\ntick 2')"
says_like going-live-overwrites 0 '^live_later\.panel:2: warning: the live aircraft changed "FUEL TANK LEFT MAIN QUANTITY" from 10 to [0-9.]+ gallons on going live' \
  -- run "$(script live_later <<<$'avar "FUEL TANK LEFT MAIN QUANTITY" gallons 10\ntick 5\naircraft live\ntick')"
says_like expect-events-named 1 '^events\.panel:5: expected events \[\], got \[[0-9]+:0 \(master battery switch\)\]$' \
  -- run "$(script events <<<$'place "switchbank!battery" as bat\nclick bat 10 10\nprint events\nexpect events')"
cases=$((cases + 1))
if grep -qE '^events: \[[0-9]+:0 \(master battery switch\)\]$' "$work/out.txt"; then
  echo "ok   print-events-named: $(grep '^events' "$work/out.txt")"
else
  fail print-events-named "print events does not name the event: $(cat "$work/out.txt")"
fi
says unquoted-name 2 'unquoted.panel:2: usage: place MODULE!GAUGE [as NAME] (a name with spaces is one word only in quotes: "tankgauges!Left Main")' \
  -- run "$(script unquoted <<<'place tankgauges!Left Main')"
says unquoted-avar 2 'unquoted_avar.panel:2: usage: avar "NAME" UNIT VALUE | avar "NAME" none (a name with spaces is one word only in quotes: "FUEL TANK CENTER QUANTITY")' \
  -- run "$(script unquoted_avar <<<'avar FUEL TANK CENTER QUANTITY gallons 3')"
says depth-names-handle 2 'depth.panel:3: the element at depth 0 of rpm is not a needle (needles at depth 2)' \
  -- run "$(script depth <<<$'place tachometer!engine1 as rpm\nexpect angle rpm 0 0')"
says handle-nearest 2 'handle.panel:5: no gauge "tachometer!engine9#2" placed; did you mean "tachometer!engine1#2"?' \
  -- run "$(script handle <<<$'place tachometer!engine1\nplace tachometer!engine1\nprint reading Tachometer!Engine1 2\nexpect reading tachometer!engine9#2 2 0')"
says misspelt-command 2 "misspelt_command.panel:2: unknown command 'tikc'; did you mean tick?" -- run "$(script misspelt_command <<<'tikc 4')"
says unknown-check 2 "unknown_check.panel:2: expect takes reading, angle, icon, flags, lit, tooltip, events, named, token, avar or picture, not 'colour'" \
  -- run "$(script unknown_check <<<'expect colour x')"

# ---- run --help and docs/testing.md list the same script commands, in full ----------
# Each usage line of run --help must be a row of docs/testing.md's table, and each
# row of the table a usage line of run --help.
cases=$((cases + 1))
"$panelhost" run --help | sed -n 's/^  \([a-z][^ ].*\)$/\1/p' | grep -v '^--' >usages.txt
sed -n '/^| command | what it does |$/,/^$/p' "$table_doc" | sed -n 's/^| `\([^`]*\)` | .*/\1/p' | sed 's/\\|/|/g' >rows.txt
not_in_table=$(grep -vxFf rows.txt usages.txt)
not_in_help=$(grep -vxFf usages.txt rows.txt)
if [ ! -s usages.txt ] || [ ! -s rows.txt ]; then
  : >"$work/err.txt"
  fail script-commands-documented "found $(wc -l <usages.txt) usages in run --help and $(wc -l <rows.txt) rows in docs/testing.md's table"
elif [ -n "$not_in_table$not_in_help" ]; then
  : >"$work/err.txt"
  fail script-commands-documented "not in docs/testing.md's table: ${not_in_table:-none}; not in run --help: ${not_in_help:-none}"
else
  echo "ok   script-commands-documented: $(wc -l <usages.txt) commands"
fi

echo "$cases cases, $failures failed"
[ "$failures" -eq 0 ]
