#!/usr/bin/env bash
# Small edits to a copy of a PE module file, for the tests of what the host
# does with a damaged or hostile one. Source it, then:
#   pe_u32 FILE OFFSET                 the 32-bit value at OFFSET
#   pe_put_u32 FILE OFFSET VALUE       writes a 32-bit value at OFFSET
#   pe_optional FILE                   the offset of the optional header
#   pe_section FILE NAME               the offset of NAME's section header
#   pe_section_flags FILE NAME AND OR  characteristics = (old & AND) | OR
pe_u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
pe_u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
pe_put_u32() {
  local v=$3
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
pe_optional() { echo $(($(pe_u32 "$1" 60) + 24)); }
pe_section() {
  local pe count table i name
  pe=$(pe_u32 "$1" 60)
  count=$(pe_u16 "$1" $((pe + 6)))
  table=$((pe + 24 + $(pe_u16 "$1" $((pe + 20)))))
  for ((i = 0; i < count; i++)); do
    name=$(dd if="$1" bs=1 skip=$((table + 40 * i)) count=8 status=none | tr -d '\0')
    if [ "$name" = "$2" ]; then echo $((table + 40 * i)); return 0; fi
  done
  echo "no section $2 in $1" >&2
  return 1
}
pe_section_flags() {
  local at
  at=$(pe_section "$1" "$2") || return 1
  pe_put_u32 "$1" $((at + 36)) $(( ($(pe_u32 "$1" $((at + 36))) & $3) | $4 ))
}
