#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# libzelmodel holds every folding path in one binary, each compiled with its
# own instruction set (src/CMakeLists.txt) into its own namespace
# zel::model::<path> (src/model/fold_path.cpp), and chosen at bind time by
# what the processor has.  Read from the encodings of the instructions
# (VEX: first byte c4/c5, EVEX: 62, after any segment or address-size
# prefix), each path's functions use only its own instructions:
#   fold128sse  no VEX or EVEX, no LZCNT/TZCNT; PCLMULQDQ and CRC32 present
#   fold128avx  no legacy-SSE vector instruction, no EVEX; VPCLMULQDQ on xmm
#               only, present
#   fold256     no legacy-SSE vector instruction, no EVEX; VPCLMULQDQ on ymm present
#   fold512     no legacy-SSE vector instruction; VPCLMULQDQ on zmm present
# and everything else (the y8 baseline) has no VEX or EVEX instruction, no
# LZCNT/TZCNT and no carry-less multiplication.  The folding code common to
# the paths (zel::model::fold) must be inlined into them: an out-of-line
# copy would be one function for all paths, as the linker keeps one of the
# identical names.
#   check_model_instructions.sh libzelmodel.so PATH...
set -eu
lib=$1
shift
[ $# -gt 0 ] || { echo "no folding paths named"; exit 1; }
paths=" $* "

# One line per instruction: PATH ENCODING MNEMONIC OPERANDS FUNCTION, tab
# separated; PATH is "baseline" outside the named paths' namespaces.
insns=$(objdump -d --insn-width=15 "$lib" | awk -v paths="$paths" '
  /^[0-9a-f]+ <.*>:$/ {
    fn = substr($2, 2, length($2) - 3); path = "baseline"
    if (match(fn, /^_ZN3zel5model[0-9]+/)) {
      n = substr(fn, 14, RLENGTH - 13) + 0
      ns = substr(fn, RLENGTH + 1, n)
      if (index(paths, " " ns " ")) path = ns
    }
    next
  }
  /^ +[0-9a-f]+:\t/ {
    split($0, field, "\t")
    nbytes = split(field[2], bytes, " ")
    i = 1
    while (i < nbytes && bytes[i] ~ /^(26|2e|36|3e|64|65|67)$/) i++
    enc = bytes[i] ~ /^c[45]$/ ? "vex" : bytes[i] == "62" ? "evex" : "legacy"
    insn = field[3]
    sub(/^\{[a-z]+\} /, "", insn)     # an encoding pseudo-prefix
    mnemonic = insn; sub(/ .*/, "", mnemonic)
    operands = insn; sub(/^[^ ]+ */, "", operands)
    print path "\t" enc "\t" mnemonic "\t" operands "\t" fn
  }')
[ -n "$insns" ] || { echo "no instructions disassembled from $lib"; exit 1; }

failed=0
fail() { echo "$1:"; echo "$2" | head -5; failed=1; }
# The instructions of one path (or of the baseline) matching an awk condition.
select_insns() { echo "$insns" | awk -F'\t' -v path="$1" "\$1 == path && ($2)" || true; }
# Conditions on the fields: $2 encoding, $3 mnemonic, $4 operands.
vex_or_evex='$2 != "legacy"'
evex='$2 == "evex"'
bit_count='$3 ~ /^(lzcnt|tzcnt)/'
clmul='$3 ~ /pclmul/'
legacy_vector='$2 == "legacy" && ($4 ~ /%[xyz]mm/ || $3 ~ /pclmul/)'
expect_none() {  # path condition what
  local found
  found=$(select_insns "$1" "$2")
  [ -z "$found" ] || fail "$1: $3" "$found"
}
expect_some() {
  [ -n "$(select_insns "$1" "$2")" ] || { echo "$1: $3"; failed=1; }
}

for path in "$@"; do
  expect_some "$path" '1' "no functions in namespace zel::model::$path"
  case $path in
    fold128sse)
      expect_none "$path" "$vex_or_evex" "VEX or EVEX instructions"
      expect_none "$path" "$bit_count" "LZCNT or TZCNT"
      expect_some "$path" "$clmul"' && $2 == "legacy"' "no legacy-SSE PCLMULQDQ"
      expect_some "$path" '$3 ~ /^crc32/' "no CRC32 instruction";;
    fold128avx)
      expect_none "$path" "$legacy_vector" "legacy-SSE vector instructions"
      expect_none "$path" "$evex" "EVEX instructions"
      expect_none "$path" "$clmul"' && $4 ~ /%[yz]mm/' "carry-less multiplication wider than xmm"
      expect_some "$path" "$clmul"' && $2 == "vex" && $4 ~ /%xmm/' "no VEX VPCLMULQDQ on xmm";;
    fold256)
      expect_none "$path" "$legacy_vector" "legacy-SSE vector instructions"
      expect_none "$path" "$evex" "EVEX instructions"
      expect_some "$path" "$clmul"' && $2 == "vex" && $4 ~ /%ymm/' "no VEX VPCLMULQDQ on ymm";;
    fold512)
      expect_none "$path" "$legacy_vector" "legacy-SSE vector instructions"
      expect_some "$path" "$clmul"' && $2 == "evex" && $4 ~ /%zmm/' "no VPCLMULQDQ on zmm";;
    *)
      echo "no instruction rule for the path $path"; failed=1;;
  esac
done
expect_none baseline "$vex_or_evex" "VEX or EVEX instructions outside the folding paths"
expect_none baseline "$bit_count" "LZCNT or TZCNT outside the folding paths"
expect_none baseline "$clmul" "carry-less multiplication outside the folding paths"
shared=$(echo "$insns" | awk -F'\t' '$5 ~ /^_ZN[KVr]*3zel5model4fold/ {print $5}' | sort -u)
[ -z "$shared" ] || fail "folding code out of line, one copy for every path" "$shared"

[ $failed -eq 0 ] && echo "each folding path within its instruction set: $*"
exit $failed
