#!/usr/bin/env bash
# run --junit through the real panelhost: a script that passes, one that
# fails twice with text XML must escape or cannot hold at all (<&"', a
# control byte, a byte that is not UTF-8, U+FFFF), and one that cannot run;
# the report must parse as XML and say exactly that.
#
# usage: junit_report.sh PANELHOST GAUGES_DIR
set -uo pipefail
panelhost=$1 gauges=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

printf 'place switchbank!battery\nexpect token 1 0\n' >pass.panel
printf '# odd text\nplace switchbank!battery\nexpect tooltip "a<b & \\"c\\" \x27d\x27 \x01 \xff \xef\xbf\xbf"\nexpect token 1 2\n' >'fail & "odd".panel'
printf 'place switchbank!battery\nfrobnicate <now>\n' >broken.panel

"$panelhost" run --gauges "$gauges" --junit report.xml pass.panel 'fail & "odd".panel' broken.panel >out.txt 2>err.txt
status=$?
if [ "$status" -ne 2 ] || grep -qE 'Sanitizer|runtime error' err.txt; then
  echo "FAIL exit status $status, expected 2 (a script could not run), and no sanitizer report"
  cat err.txt
  exit 1
fi

python3 - report.xml <<'PY'
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()  # raises on anything that is not well-formed XML
suites = root.findall("testsuite")
assert root.tag == "testsuites" and len(suites) == 1, "one test suite for the run"
suite = suites[0]
assert (suite.get("tests"), suite.get("failures"), suite.get("errors")) == ("3", "1", "1"), suite.attrib
cases = {case.get("name"): case for case in suite.findall("testcase")}
assert list(cases) == ["pass.panel", 'fail & "odd".panel', "broken.panel"], list(cases)
for case in cases.values():
    float(case.get("time"))

assert len(cases["pass.panel"]) == 0, "a passing script has no failure"

failures = cases['fail & "odd".panel'].findall("failure")
messages = [f.get("message") for f in failures]
assert len(failures) == 2, messages
assert messages[0].startswith('fail & "odd".panel:3: expected tooltip "a<b & \\"c\\" \'d\' \\x01 \\xFF \\xEF\\xBF\\xBF"'), messages[0]
assert messages[1] == 'fail & "odd".panel:4: expected token 1 2, got 0', messages[1]
assert all(f.text == f.get("message") for f in failures)

errors = cases["broken.panel"].findall("error")
assert len(errors) == 1 and errors[0].get("message").startswith("broken.panel:2: unknown command 'frobnicate'"), errors[0].attrib
print("ok   the report:", suite.attrib)
PY
