#!/usr/bin/env bash
# Every example of the manual (README.md, docs/*.md) is run, so none goes
# stale unseen. A fenced block says what it is by its info string:
#
#   ```panel              a whole panel script: run with `panelhost run`, must pass
#   ```panel from=PATH    lines quoted from the file PATH (from the source root):
#   ```ini from=PATH      they must be a run of its lines (its comments, blank
#   ```cpp from=PATH      lines and spacing aside)
#   ```cpp sketch         C++ that is not copied from a file: not checked
#   ```sh                 each `panelhost ...` line (also `$ panelhost ...`, or
#                         build/native/bin/panelhost) runs and must exit 0, or N
#                         when its comment says `exit N`; other commands are
#                         listed as not run
#   ```sh usage           a synopsis: each verb and option must be in that
#                         verb's --help
#   ```sh not-run: WHY    not run here (listed, with the reason); its verbs and
#                         options checked as a synopsis's
#   ```text, ```yaml,     shown, not run
#   ```ini
#
# A fence without an info string fails: say what the block is.
#
# The commands run in a scratch folder, fresh for every block, in which the
# names the manual uses are real:
#   MyPlane                      a copy of the demo aircraft folder the build made,
#                                with tests/at-rest.panel in it
#   MyGauges, build/native/gauges  the gauges folder of this build
#   build/native/bin/panelhost, panelhost  the panelhost under test
#   panels/first, tests/data/aircraft      copies of the source's
#
# usage: docs_examples.sh PANELHOST GAUGES_DIR DEMO_AIRCRAFT_DIR SOURCE_DIR
set -uo pipefail
if [ $# -ne 4 ]; then
  echo "usage: docs_examples.sh PANELHOST GAUGES_DIR DEMO_AIRCRAFT_DIR SOURCE_DIR" >&2
  exit 2
fi
panelhost=$(realpath "$1") gauges=$(realpath "$2") demo=$(realpath "$3") source_dir=$(realpath "$4")
for need in "$panelhost" "$gauges" "$demo/panel/panel.cfg" "$source_dir/README.md"; do
  [ -e "$need" ] || { echo "FAIL $need is missing" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
ln -s "$panelhost" "$work/bin/panelhost"
export PATH="$work/bin:$PATH"

failures=0 ran=0 checked=0
not_run=()
fail() {
  failures=$((failures + 1))
  echo "FAIL $1: $2"
}

# A scratch folder laid out as the manual's examples expect it.
new_scratch() {
  scratch=$work/scratch
  rm -rf "$scratch"
  mkdir -p "$scratch/build/native/bin" "$scratch/panels" "$scratch/tests/data"
  cp -r "$demo" "$scratch/MyPlane"
  mkdir -p "$scratch/MyPlane/tests"
  cat >"$scratch/MyPlane/tests/at-rest.panel" <<'EOF'
# The aircraft's own check: its panel loads, and at rest the engines read nothing.
panel ..
tick 20
expect reading tachometer!engine1 2 0
expect reading lubepress!oil_pressure 1 0
EOF
  ln -s "$gauges" "$scratch/MyGauges"
  ln -s "$gauges" "$scratch/build/native/gauges"
  ln -s "$panelhost" "$scratch/build/native/bin/panelhost"
  cp -r "$source_dir/panels/first" "$scratch/panels/first"
  cp -r "$source_dir/tests/data/aircraft" "$scratch/tests/data/aircraft"
}

# show FILE: the first lines of a command's output, indented.
show() { sed 's/^/    | /' "$1" | head -n 12; }

# A line as it is compared with the file it is quoted from.
normalised() { sed -E 's/(^|[[:space:]])#.*$//; s/[[:space:]]+/ /g; s/^ //; s/ $//'; }

# ---- the kinds of block --------------------------------------------------------

check_quoted() {  # WHERE PATH: the block's lines are a run of PATH's lines
  local where=$1 path=$2
  if [ ! -f "$source_dir/$path" ]; then
    fail "$where" "quotes $path, which is not there"
    return
  fi
  # Compared without comments, blank lines and spacing, so an excerpt may
  # leave a file's comments out.
  normalised <"$source_dir/$path" | grep -v '^$' >"$work/file-lines"
  printf '%s\n' "${body[@]}" | normalised | grep -v '^$' >"$work/quoted-lines"
  checked=$((checked + $(wc -l <"$work/quoted-lines")))
  local missing
  missing=$(awk 'NR == FNR { file[++n] = $0; next }
    { quoted[++m] = $0 }
    END {
      for (i = 1; i + m - 1 <= n; ++i) {
        for (j = 1; j <= m && file[i + j - 1] == quoted[j]; ++j) {}
        if (j > m) exit 0
      }
      for (j = 1; j <= m; ++j) {
        found = 0
        for (i = 1; i <= n; ++i) if (file[i] == quoted[j]) { found = 1; break }
        if (!found) { print "not a line of it: " quoted[j]; exit 1 }
      }
      print "its lines are there, but not together in this order"
      exit 1
    }' "$work/file-lines" "$work/quoted-lines")
  [ -z "$missing" ] || fail "$where" "does not match $path: $missing"
}

run_script() {  # WHERE: the block is a panel script
  local where=$1 first=$2
  new_scratch
  printf '%s\n' "${body[@]}" >"$scratch/example.panel"
  ran=$((ran + 1))
  (cd "$scratch" && timeout 120 panelhost run --gauges "$gauges" example.panel) >"$work/out" 2>&1
  local status=$?
  if [ "$status" -ne 0 ]; then
    # The script's own lines are the doc's lines.
    awk -v file="$file" -v first="$first" '{
      while (match($0, /example\.panel:[0-9]+/)) {
        n = substr($0, RSTART + 14, RLENGTH - 14) + first
        $0 = substr($0, 1, RSTART - 1) file ":" n substr($0, RSTART + RLENGTH)
      }
      print }' "$work/out" >"$work/out.mapped"
    fail "$where" "the panel script exits $status, expected 0"
    show "$work/out.mapped"
  fi
}

# The lines of an sh block as commands: continuations joined, a transcript's
# output (lines without "$ " in a block that has them) left out.
commands() {
  local i transcript=0 joined="" at=""
  for i in "${!body[@]}"; do
    [[ ${body[$i]} == '$ '* ]] && transcript=1
  done
  cmd_lines=() cmd_texts=()
  for i in "${!body[@]}"; do
    local text=${body[$i]}
    if [ -n "$joined" ]; then
      joined="${joined%\\} ${text#"${text%%[![:space:]]*}"}"
    else
      if [ "$transcript" -eq 1 ]; then
        [[ $text == '$ '* ]] || continue
        text=${text#\$ }
      fi
      # A synopsis wraps its options onto indented lines.
      if [[ $text =~ ^[[:space:]]+[^[:space:]#] ]] && [ ${#cmd_texts[@]} -gt 0 ]; then
        cmd_texts[-1]+=" ${text#"${text%%[![:space:]]*}"}"
        continue
      fi
      joined=$text at=${numbers[$i]}
    fi
    if [[ $joined == *\\ ]]; then continue; fi
    if [[ $joined =~ ^[[:space:]]*(#|$) ]]; then
      joined=""
      continue
    fi
    cmd_lines+=("$at") cmd_texts+=("$joined")
    joined=""
  done
}

is_panelhost() { [[ $1 =~ ^(panelhost|build/native/bin/panelhost)[[:space:]] ]]; }

run_commands() {  # the block's panelhost lines, in order, in one scratch folder
  local i text want status
  new_scratch
  for i in "${!cmd_texts[@]}"; do
    text=${cmd_texts[$i]}
    if ! is_panelhost "$text"; then
      not_run+=("$file:${cmd_lines[$i]}: not a panelhost command: ${text%% *}")
      continue
    fi
    want=0
    [[ $text =~ \#.*exit[[:space:]]+([0-9]+) ]] && want=${BASH_REMATCH[1]}
    ran=$((ran + 1))
    (cd "$scratch" && timeout 120 bash -c "$text") >"$work/out" 2>&1
    status=$?
    if [ "$status" -ne "$want" ]; then
      fail "$file:${cmd_lines[$i]}" "exits $status, expected $want: $text"
      show "$work/out"
    fi
  done
}

check_usage() {  # each verb and option named is in that verb's --help
  local i text verb option
  for i in "${!cmd_texts[@]}"; do
    # Any panelhost: build/asan/bin/panelhost, under qemu-i386, ...
    [[ ${cmd_texts[$i]} =~ (^[[:space:]]*panelhost|[^[:space:]]*/bin/panelhost)[[:space:]]+([a-z]+)(.*)$ ]] || continue
    verb=${BASH_REMATCH[2]} text=${BASH_REMATCH[3]}
    checked=$((checked + 1))
    if ! timeout 60 panelhost "$verb" --help >"$work/help" 2>&1; then
      fail "$file:${cmd_lines[$i]}" "panelhost $verb --help fails: is $verb a verb?"
      continue
    fi
    for option in $(sed 's/#.*//' <<<"$text" | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
      checked=$((checked + 1))
      grep -qE -- "^ +${option}([^a-z-]|$)" "$work/help" ||
        fail "$file:${cmd_lines[$i]}" "$option is no option of panelhost $verb"
    done
  done
}

block() {  # the block just read: info, body, numbers
  local where="$file:$start"
  local kind=${info%% *} rest=""
  [[ $info == *' '* ]] && rest=${info#* }
  case "$kind" in
    "")
      fail "$where" "a fenced block without an info string: mark it \`\`\`text (shown, not run), \`\`\`panel or \`\`\`sh" ;;
    panel)
      if [[ $rest == from=* ]]; then check_quoted "$where" "${rest#from=}"; else run_script "$where" "$start"; fi ;;
    ini)
      [[ $rest == from=* ]] && check_quoted "$where" "${rest#from=}" ;;
    cpp)
      case "$rest" in
        from=*) check_quoted "$where" "${rest#from=}" ;;
        sketch) ;;
        *) fail "$where" "C++ that says neither where it is from (\`\`\`cpp from=PATH) nor that it is a sketch (\`\`\`cpp sketch)" ;;
      esac ;;
    sh)
      commands
      case "$rest" in
        "") run_commands ;;
        usage) check_usage ;;
        not-run:*)
          local i
          for i in "${!cmd_texts[@]}"; do
            not_run+=("$file:${cmd_lines[$i]}:${rest#not-run:}: ${cmd_texts[$i]}")
          done
          check_usage ;;
        *) fail "$where" "unknown sh block kind '$rest' (usage, not-run: WHY)" ;;
      esac ;;
    text | yaml) ;;
    *) fail "$where" "unknown block kind '$kind' (panel, sh, cpp, ini, text, yaml)" ;;
  esac
}

cd "$source_dir" || exit 2
for file in README.md docs/*.md; do
  in_block=0 start=0 info="" n=0
  body=() numbers=()
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    if [ "$in_block" -eq 0 ]; then
      if [[ $line =~ ^\`\`\`(.*)$ ]]; then
        in_block=1 start=$n info=${BASH_REMATCH[1]} body=() numbers=()
        info=${info%"${info##*[![:space:]]}"}
      fi
    elif [[ $line =~ ^\`\`\`[[:space:]]*$ ]]; then
      in_block=0
      block
    else
      body+=("$line") numbers+=("$n")
    fi
  done <"$file"
  [ "$in_block" -eq 0 ] || fail "$file:$start" "a fenced block that never closes"
done

if [ ${#not_run[@]} -gt 0 ]; then
  echo "not run here (${#not_run[@]}):"
  printf '  %s\n' "${not_run[@]}"
fi
echo "$ran examples run, $checked quoted lines and synopsis names checked, $failures failed"
[ "$failures" -eq 0 ]
