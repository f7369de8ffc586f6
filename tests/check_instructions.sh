#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The library runs on any SSE4.2 processor: no AVX, BMI or LZCNT anywhere,
# and carry-less multiplication only inside the two folding engines and the
# step code they share (namespace zel::fold).
set -eu
lib=$1
dis=$(objdump -d --no-show-raw-insn "$lib")
bad=$(echo "$dis" | grep -E '^\s+[0-9a-f]+:\s+(v[a-z0-9]+|lzcnt|tzcnt|andn|bextr|blsi|blsmsk|blsr|bzhi|pdep|pext|mulx|rorx|sarx|shlx|shrx)\b' || true)
if [ -n "$bad" ]; then
  echo "instructions beyond the SSE4.2 target:"; echo "$bad" | head; exit 1
fi
outside=$(echo "$dis" | awk '/^[0-9a-f]+ <.*>:$/ {fn=$2} /pclmul/ {print fn}' | sort -u | grep -v -E 'ownCrcFold|_ZN3zel4fold' || true)
if [ -n "$outside" ]; then
  echo "carry-less multiplication outside the folding engines: $outside"; exit 1
fi
echo "$dis" | grep -q pclmul || { echo "no carry-less multiplication at all"; exit 1; }
echo "instruction set as expected"
