#!/usr/bin/env bash
# "expect picture" through the real panelhost: a missing picture says how to
# make it, --update-pictures makes it (the same bytes every time), it then
# passes, and a gauge moved by 5 units fails with the difference boxed where
# the gauge moved, the drawn picture and the marked one written beside it.
#
# usage: picture_expectations.sh PANELHOST GAUGES_DIR
set -uo pipefail
panelhost=$1 gauges=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
  failures=$((failures + 1))
  echo "FAIL $1: $2"
  sed 's/^/    | /' err.txt out.txt | head -10
}
ok() { echo "ok   $1"; }

# run NAME STATUS ARGS...: panelhost run with the status it must end with.
run() {
  local name=$1 want=$2
  shift 2
  "$panelhost" run --gauges "$gauges" "$@" >out.txt 2>err.txt
  local status=$?
  [ "$status" -eq "$want" ] || { fail "$name" "exit status $status, expected $want"; return 1; }
  ! grep -qE 'Sanitizer|runtime error' err.txt || { fail "$name" "a sanitizer report"; return 1; }
}

# The oil pressure dial at 10, 10, 80 units wide, and a switch well clear of it.
write_panel() {
  cat >panel.cfg <<CFG
[Window Titles]
Window00=Pictures

[Window00]
size_mm=$1,100
visible=1

gauge00=lubepress!oil_pressure, $2, 10, 80
gauge01=switchbank!battery, 150, 20, 20
CFG
}
write_panel 200 10
cat >check.panel <<'SCRIPT'
panel panel.cfg
token 418 11520
tick 40
expect picture pictures/panel.png
SCRIPT
stored=pictures/panel.png actual=pictures/panel.actual.png diff=pictures/panel.diff.png

# ---- a missing picture, then made -------------------------------------------------
if run missing 1 check.panel; then
  if grep -q "check.panel:4: expected picture ./$stored, got no such file; 'panelhost run --update-pictures check.panel' makes it" err.txt; then
    ok missing
  else
    fail missing "the message does not say how to make it"
  fi
fi
if run update 0 --update-pictures check.panel; then
  if grep -qx "check.panel:4: wrote ./$stored" out.txt && [ -s "$stored" ]; then ok update; else fail update "not written, or not said"; fi
fi
cp "$stored" first.png
rm "$stored"
run update-again 0 --update-pictures check.panel && { cmp -s "$stored" first.png && ok reproducible || fail reproducible "two updates wrote different bytes"; }
run update-unchanged 0 --update-pictures check.panel && { grep -qx "check.panel:4: ./$stored already matches what is drawn, pixel for pixel; left as it was" out.txt && ok update-unchanged || fail update-unchanged "not said"; }
# Saved again by another tool: other bytes (a comment chunk), the same pixels.
python3 - "$stored" <<'PY'
import struct, sys, zlib
path = sys.argv[1]
data = open(path, "rb").read()
body = b"tEXtComment\x00saved again by an image editor"
chunk = struct.pack(">I", len(body) - 4) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
end = data.rindex(b"IEND") - 4
open(path, "wb").write(data[:end] + chunk + data[end:])
PY
cp "$stored" resaved.png
run update-same-pixels 0 --update-pictures check.panel && {
  grep -qx "check.panel:4: ./$stored already matches what is drawn, pixel for pixel; left as it was" out.txt && cmp -s "$stored" resaved.png &&
    ok update-same-pixels || fail update-same-pixels "the same pixels in other bytes were rewritten"
}
cp first.png "$stored"
run passes 0 check.panel && { grep -qx "1 passed, 0 failed" out.txt && ok passes || fail passes "not counted as passed"; }

# ---- the dial moved 5 units right -------------------------------------------------
write_panel 200 15
if run moved 1 check.panel; then
  # "... got N pixels differing in x LEFT to RIGHT, y TOP to BOTTOM (...)"
  read -r pixels left right top bottom < <(sed -nE 's/.*got ([0-9]+) pixels differing in x ([0-9]+) to ([0-9]+), y ([0-9]+) to ([0-9]+) .*/\1 \2 \3 \4 \5/p' err.txt)
  # The dial covered x 10 to 89 and now 15 to 94; its face is as tall as it is wide.
  if [ -z "${pixels:-}" ]; then
    fail moved "no count and box in the message"
  elif [ "$left" -lt 10 ] || [ "$left" -gt 12 ] || [ "$right" -lt 92 ] || [ "$right" -gt 94 ] || [ "$top" -lt 10 ] || [ "$bottom" -gt 89 ] || [ "$pixels" -lt 100 ]; then
    fail moved "the box x $left..$right, y $top..$bottom ($pixels pixels) is not where the dial moved"
  elif ! [ -s "$actual" ] || ! [ -s "$diff" ] || cmp -s "$actual" "$stored"; then
    fail moved "$actual and $diff not written"
  else
    ok "moved: $pixels pixels in x $left..$right, y $top..$bottom"
  fi
fi
# A tolerance of 255 lets any pixel match; the drawn pictures stay until a pass.
sed -i 's/panel.png$/panel.png 255/' check.panel
run tolerance 0 check.panel && { [ ! -e "$actual" ] && [ ! -e "$diff" ] && ok "tolerance 255" || fail tolerance "the pictures of the last failure were left"; }
sed -i 's/panel.png 255$/panel.png/' check.panel

# ---- other sizes and other files ----------------------------------------------------
write_panel 210 10
run size 1 check.panel && { grep -q "expected picture ./$stored of 200 x 100, got a picture of 210 x 100" err.txt && ok size || fail size "no clear size message"; }
write_panel 200 10
cp "$stored" kept.png
printf 'not a picture\n' >"$stored"
run not-png 1 check.panel && { grep -q "got a file that is not a PNG picture" err.txt && ok not-png || fail not-png "no clear message"; }
# Damaged stored pictures are named as such, with what is wrong, never as a want of memory.
python3 - kept.png "$stored" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[data.index(b"IDAT") + 14] ^= 0xFF
open(sys.argv[2], "wb").write(data)
PY
run corrupt 1 check.panel && {
  grep -qE "check.panel:4: expected picture ./$stored, got a corrupt PNG picture \(its IDAT chunk at byte [0-9]+ fails its checksum \(cairo: [^)]+\)\)" err.txt &&
    ok corrupt || fail corrupt "not named as a corrupt picture with its reason"
}
run corrupt-update 0 --update-pictures check.panel && {
  grep -qE "check.panel:4: rewrote ./$stored \(it was corrupt: its IDAT chunk at byte [0-9]+ fails its checksum" out.txt && cmp -s "$stored" kept.png &&
    ok corrupt-update || fail corrupt-update "not rewritten, or not said"
}
head -c 300 kept.png >"$stored"
run truncated 1 check.panel && {
  grep -qE "got a corrupt PNG picture \(cut short in its IDAT chunk at byte [0-9]+" err.txt && ok truncated || fail truncated "not named as cut short"
}
cp kept.png "$stored"
printf 'panel panel.cfg\nexpect picture pictures/panel.bmp\n' >bad.panel
run not-png-name 2 bad.panel && { grep -q "bad.panel:2: the stored picture is a PNG file named .png" err.txt && ok not-png-name || fail not-png-name "no clear message"; }

echo "$failures failed"
[ "$failures" -eq 0 ]
