#!/usr/bin/env bash
# Everything panelhost's own help offers is described in the manual (README.md
# and docs/*.md): every verb (as `panelhost VERB`), every option of every verb
# (as it is typed, `--name`), and every script command (its usage in backquotes,
# as the table of docs/testing.md has it). A new verb, option or command that
# the manual does not name fails here, naming it.
#
# usage: docs_mentions.sh PANELHOST SOURCE_DIR
set -uo pipefail
panelhost=$1 source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat "$source_dir/README.md" "$source_dir"/docs/*.md >"$work/manual.md" || exit 2
missing=0 checked=0
lacks() {
  missing=$((missing + 1))
  echo "FAIL the manual (README.md, docs/*.md) does not mention $1"
}

# The verbs, from the lines under "verbs:" in panelhost --help.
timeout 60 "$panelhost" --help | sed -n '/^verbs:$/,/^$/s/^  \([a-z]\+\) .*/\1/p' >"$work/verbs.txt"
if [ ! -s "$work/verbs.txt" ]; then
  echo "FAIL no verbs found in panelhost --help"
  exit 1
fi
for option in --help --version; do
  checked=$((checked + 1))
  grep -qF -- "$option" "$work/manual.md" || lacks "panelhost's $option"
done

while read -r verb; do
  checked=$((checked + 1))
  grep -qF "panelhost $verb" "$work/manual.md" || lacks "the verb $verb (as \`panelhost $verb\`)"
  # Its options: every --name in the option lines of its --help.
  timeout 60 "$panelhost" "$verb" --help >"$work/help.txt"
  options=$(sed -n 's/^  \(--[a-z][a-z-]*\).*/\1/p' "$work/help.txt" | sort -u)
  if [ -z "$options" ]; then
    lacks "anything of $verb: its --help lists no options"
    continue
  fi
  for option in $options; do
    checked=$((checked + 1))
    # A whole option: --window must not be found only inside --window-pos.
    grep -qE -- "${option}([^a-z-]|$)" "$work/manual.md" || lacks "the option $option of $verb"
  done
done <"$work/verbs.txt"

# The script commands: each usage line of run --help, in backquotes, with its
# alternatives' bars escaped as a Markdown table needs them.
timeout 60 "$panelhost" run --help | sed -n 's/^  \([a-z][^ ].*\)$/\1/p' | grep -v '^--' >"$work/usages.txt"
if [ ! -s "$work/usages.txt" ]; then
  echo "FAIL no script commands found in panelhost run --help"
  exit 1
fi
while IFS= read -r usage; do
  checked=$((checked + 1))
  grep -qF -- "\`${usage//|/\\|}\`" "$work/manual.md" || lacks "the script command \`$usage\`"
done <"$work/usages.txt"

echo "$checked names checked, $missing not in the manual"
[ "$missing" -eq 0 ]
