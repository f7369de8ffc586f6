#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# A wide processor target's library: VEX encoding throughout (no legacy-SSE
# instruction, so no stall on a dirty upper vector state), no AVX-512 unless
# the target's code generation has it, and carry-less multiplication only
# inside the folding engines (and their out-of-line steps in zel::fold), 256
# or 512 bits wide where the target folds so.
#   check_vex_instructions.sh LIBRARY VECTOR_BITS with-avx512|without-avx512
set -eu
lib=$1 bits=$2 avx512=$3
dis=$(objdump -d --no-show-raw-insn "$lib")
insns=$(echo "$dis" | awk '/^[0-9a-f]+ <.*>:$/ {fn=$2} /^ +[0-9a-f]+:\t/ {sub(/^ +[0-9a-f]+:\t/, ""); print fn "\t" $0}')
# The compiler runtime that the Windows DLL links in (load and unload code,
# C names with a leading underscore) is built for any x86-64: left out.  An
# encoding pseudo-prefix ({evex}, {vex}) comes before the mnemonic.
legacy=$(echo "$insns" | awk -F'\t' '$2 ~ /%[xy]mm/ && $2 !~ /^(\{[a-z]+\} )?v/ && $1 !~ /^<_[^Z]/' || true)
if [ -n "$legacy" ]; then
  echo "legacy-SSE instructions:"; echo "$legacy" | head; exit 1
fi
if [ "$avx512" = without-avx512 ]; then
  evex=$(echo "$insns" | grep -E '%zmm|%k[0-7]|\{1to|%[xy]mm(1[6-9]|2[0-9]|3[01])' || true)
  [ -z "$evex" ] || { echo "AVX-512 instructions in a target without it:"; echo "$evex" | head; exit 1; }
fi
outside=$(echo "$insns" | awk -F'\t' '$2 ~ /pclmul/ {print $1}' | sort -u | grep -v -E 'ownCrcFold|_ZN3zel4fold' || true)
[ -z "$outside" ] || { echo "carry-less multiplication outside the folding engines: $outside"; exit 1; }
echo "$insns" | grep -q -E 'vpclmul[a-z]*\s+.*%xmm' || { echo "no 128-bit carry-less multiplication"; exit 1; }
if [ "$bits" -eq 256 ]; then
  echo "$insns" | grep -q -E 'vpclmul[a-z]*\s+.*%ymm' || { echo "no 256-bit carry-less multiplication"; exit 1; }
fi
if [ "$bits" -eq 512 ]; then
  echo "$insns" | grep -q -E 'vpclmul[a-z]*\s+.*%zmm' || { echo "no 512-bit carry-less multiplication"; exit 1; }
fi
echo "VEX throughout, carry-less multiplication as expected for ${bits} bits"
