#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Tests of the zelcrc command-line tool: exact outputs and exit statuses.
#   zelcrc_test.sh GROUP
# CTest sets ZELCRC (the tool), ZELCRC_REFERENCE (crc_reference),
# ZELCRC_WITHOUT_CLMUL (directory of the feature-less libzelcore),
# ZELCRC_CORRUPT_CRC (preload library making zelsCRC_8u wrong),
# ZELCRC_EXPECTED (expected outputs) and ZELCRC_EXPECTED_VERSION.
# Exit status: 0 all checks passed, 1 a check failed, 77 group skipped.
set -uo pipefail

group=${1:?usage: zelcrc_test.sh GROUP}
work=$(mktemp -d "${TMPDIR:-/tmp}/zelcrc-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
checks=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_output WANT COMMAND...: the command exits 0 and prints exactly WANT.
expect_output() {
  local want=$1 got status
  shift
  checks=$((checks + 1))
  got=$("$@" 2>"$work/stderr")
  status=$?
  if [ "$status" -ne 0 ]; then
    fail "exit $status from: $* ($(cat "$work/stderr"))"
  elif [ "$got" != "$want" ]; then
    fail "$*"$'\n'"  got:  $got"$'\n'"  want: $want"
  fi
}

# expect_file FILE COMMAND...: the command exits 0 and prints exactly FILE.
expect_file() {
  local want_file=$1
  shift
  expect_output "$(cat "$want_file")" "$@"
}

# expect_failure STATUS MESSAGE COMMAND...: the command exits with STATUS,
# prints nothing to stdout, and its first stderr line starts with "zelcrc: "
# and holds MESSAGE.
expect_failure() {
  local want_status=$1 message=$2 status
  shift 2
  checks=$((checks + 1))
  "$@" >"$work/stdout" 2>"$work/stderr" </dev/null
  status=$?
  local first_line
  first_line=$(head -n 1 "$work/stderr")
  if [ "$status" -ne "$want_status" ]; then
    fail "exit $status (want $want_status) from: $*"
  elif [ -s "$work/stdout" ]; then
    fail "output on stdout from: $*"
  elif [[ $first_line != "zelcrc: "* || $first_line != *"$message"* ]]; then
    fail "stderr of '$*' lacks '$message': $(cat "$work/stderr")"
  fi
}

zelcrc() { "$ZELCRC" "$@"; }
corrupt_crc() { ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$ZELCRC_CORRUPT_CRC" "$@"; }
without_clmul() { LD_LIBRARY_PATH="$ZELCRC_WITHOUT_CLMUL${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$@"; }
# The bytes zelcrc writes, in hexadecimal on one line.
raw_bytes() { "$ZELCRC" "$@" | od -An -v -tx1 | xargs; }

digits=123456789
fixed_line='CRC16=0x9867 CRC24A=0xCDE703 CRC24B=0x23EF52 CRC24C=0xF48279'
declare -A fixed_labels=([0x11023]=CRC16 [0x1864CFB]=CRC24A [0x1800063]=CRC24B [0x1B2B117]=CRC24C)

test_version() {
  expect_file "$ZELCRC_EXPECTED_VERSION" zelcrc --version
}

test_help() {
  expect_output "Usage: zelcrc [OPTION]... [FILE]..." sh -c '"$ZELCRC" --help | head -n 1'
  local option
  for option in --string --preset --poly --init --fixed --bits --offset --format --list --check \
                --bench --bench-time --version --help "I mod 2^n" "Exit status"; do
    checks=$((checks + 1))
    zelcrc --help | grep -qF -- "$option" || fail "--help does not mention $option"
  done
  expect_output "Usage: zelcrc [OPTION]... [FILE]..." sh -c '"$ZELCRC" -p xmodem -h | head -n 1'
}

# The CRCs of "123456789" by preset, under each accepted form of its name.
test_check_values() {
  local name want
  while read -r name want; do
    expect_output "$want  \"$digits\"" zelcrc --preset "$name" --string "$digits"
  done <<'TABLE'
CRC-32/MPEG-2       0x0376E6E7
CRC-16/CCITT-FALSE  0x29B1
ccitt-false         0x29B1
CRC-16/XMODEM       0x31C3
CRC-16/gCRC16       0x31C3
CRC-8/SMBUS         0xF4
CRC-24/OPENPGP      0x21CF02
CRC-16/T10-DIF      0xD0DB
CRC16-zel           0x9867
CRC-24/LTE-A        0xCDE703
gCRC24A             0xCDE703
CRC-24/LTE-B        0x23EF52
lte-b               0x23EF52
CRC-24/LTE-C        0xF48279
gCRC24C             0xF48279
TABLE
  expect_output "0xF4  \"$digits\"" zelcrc -p SMBUS -s "$digits"
  expect_output "0x0376E6E7  \"$digits\"" zelcrc --poly 0x104C11DB7 --init 0xFFFFFFFF --string "$digits"
  expect_output "0x29B1  \"$digits\"" zelcrc --poly=11021 --init=ffff --string="$digits"
  expect_output "0x9867  \"$digits\"" zelcrc --poly 0x11023 --string "$digits"
  expect_output "$fixed_line  \"$digits\"" zelcrc --string "$digits"
  expect_output "0xF48279  \"$digits\"" zelcrc --fixed crc24c --string "$digits"
}

test_list() {
  expect_file "$ZELCRC_EXPECTED/list.txt" zelcrc --list
}

# --check on this machine's engines: folding where the processor has
# carry-less multiplication (as /proc/cpuinfo tells), bitwise elsewhere.
test_check() {
  [ -r /proc/cpuinfo ] || { echo "no /proc/cpuinfo to tell the processor's features"; exit 77; }
  local expected=$ZELCRC_EXPECTED/check_bitwise.txt
  if grep -qw pclmulqdq /proc/cpuinfo; then
    expected=$ZELCRC_EXPECTED/check_folding.txt
  fi
  expect_file "$expected" zelcrc --check
}

# The library as on a processor without carry-less multiplication.
test_check_without_clmul() {
  expect_file "$ZELCRC_EXPECTED/check_bitwise.txt" without_clmul "$ZELCRC" --check
  expect_file "$ZELCRC_EXPECTED/list.txt" without_clmul "$ZELCRC" --list
  expect_output "0x29B1  \"$digits\"" without_clmul "$ZELCRC" -p ccitt-false -s "$digits"
}

# The structure of --bench output, one line per line of it: the table rows
# as "engine|call|size|rate" ("rate" standing for a positive number of
# MB/s), an engine this processor lacks as "engine|call|not run", the ratio
# line as "ratio|size|rate" or "ratio|size|not measured", the time of a run
# as T.  Anything else is kept whole after "unexpected:".
bench_structure() {
  awk -F '  +' '
    function rate(text) { return text ~ /^[0-9]+\.[0-9]+$/ && text + 0 > 0 ? "rate" : "bad rate " text }
    NR <= 2 || $0 == "" { print; next }
    NR == 3 && match($0, /[0-9]+\.[0-9]+ ms/) && substr($0, RSTART, RLENGTH - 3) + 0 > 0 {
      print substr($0, 1, RSTART - 1) "T" substr($0, RSTART + RLENGTH - 3); next
    }
    $1 == "engine" { print $1 "|" $2 "|" $3 "|" $4; next }
    NF == 4 && $3 ~ /^[0-9]+ (B|KiB|MiB)$/ { print $1 "|" $2 "|" $3 "|" rate($4); next }
    NF == 3 && $3 == "not run: no carry-less multiplication" { print $1 "|" $2 "|not run"; next }
    match($0, /^fold record \/ bitwise at [0-9]+ (B|KiB|MiB): /) {
      size = substr($0, 26, RLENGTH - 27)
      ratio = substr($0, RLENGTH + 1)
      print "ratio|" size "|" (ratio == "not measured, no carry-less multiplication" ? "not measured" : rate(ratio))
      next
    }
    { print "unexpected: " $0 }
  '
}

# The structure of the output of zelcrc with ARGS, when it exits 0.
bench_structure_of() {
  "$ZELCRC" "$@" >"$work/bench" || return
  bench_structure <"$work/bench"
}

# expect_bench WANT_FILE COMMAND...: the --bench run exits 0, has the
# structure in WANT_FILE and writes nothing on stderr.  No rate is judged:
# speed depends on the machine and its load.
expect_bench() {
  local want_file=$1
  shift
  expect_output "$(cat "$want_file")" "$@"
  checks=$((checks + 1))
  [ ! -s "$work/stderr" ] || fail "stderr of $*: $(cat "$work/stderr")"
}

# --bench on this machine: the folding engines run where the processor has
# carry-less multiplication (as /proc/cpuinfo tells).
test_bench() {
  [ -r /proc/cpuinfo ] || { echo "no /proc/cpuinfo to tell the processor's features"; exit 77; }
  local expected=$ZELCRC_EXPECTED/bench_bitwise.txt
  if grep -qw pclmulqdq /proc/cpuinfo; then
    expected=$ZELCRC_EXPECTED/bench_folding.txt
  fi
  expect_bench "$expected" bench_structure_of --bench --bench-time 0.2
  expect_bench "$expected" bench_structure_of --bench-time=0.1 --bench
}

# Without carry-less multiplication the folding engines are reported, not
# timed.
test_bench_without_clmul() {
  expect_bench "$ZELCRC_EXPECTED/bench_bitwise.txt" without_clmul bench_structure_of --bench --bench-time 0.2
}

# A library whose zelsCRC_8u is off by one bit: --list marks every preset,
# --check fails every zelsCRC_8u path but none of the fixed functions.
test_mismatch() {
  local out status
  checks=$((checks + 1))
  out=$(corrupt_crc "$ZELCRC" --list)
  status=$?
  [ "$status" -eq 1 ] || fail "--list with wrong CRCs: exit $status (want 1)"
  [ "$out" == "$(cat "$ZELCRC_EXPECTED/list_mismatch.txt")" ] || fail "--list with wrong CRCs:"$'\n'"$out"

  checks=$((checks + 1))
  out=$(corrupt_crc "$ZELCRC" --check)
  status=$?
  [ "$status" -eq 1 ] || fail "--check with wrong CRCs: exit $status (want 1)"
  [ "$(tail -n 1 <<<"$out")" == "FAIL: 33 of the results above are wrong" ] ||
    fail "--check with wrong CRCs:"$'\n'"$out"
  [ "$(grep -c '  OK  *OK$' <<<"$out")" -eq 4 ] || fail "--check with wrong CRCs, fixed columns:"$'\n'"$out"
}

test_inputs() {
  printf '%s' "$digits" >"$work/digits"
  printf 'hello\n' >"$work/hello"
  printf 'x' >"$work/x"
  : >"$work/empty"
  printf '%s' "$digits" >"$work/-dash"
  local hello_crc x_crc
  hello_crc=$("$ZELCRC_REFERENCE" crc 0x104C11DB7 0xFFFFFFFF "$work/hello")
  x_crc=$("$ZELCRC_REFERENCE" crc 0x104C11DB7 0xFFFFFFFF "$work/x")

  expect_output "0x0376E6E7  $work/digits
$hello_crc  $work/hello
0x0376E6E7  $work/digits" zelcrc -p mpeg-2 "$work/digits" "$work/hello" "$work/digits"
  expect_output "0x0376E6E7  -" sh -c 'printf 123456789 | "$ZELCRC" -p mpeg-2'
  expect_output "0x0376E6E7  -" sh -c '"$ZELCRC" -p mpeg-2 - <"$1"' sh "$work/digits"
  # Inputs in command-line order, whatever their kind.
  expect_output "$x_crc  \"x\"
0x0376E6E7  -
$hello_crc  $work/hello" sh -c '"$ZELCRC" -p mpeg-2 -s x - "$1" <"$2"' sh "$work/hello" "$work/digits"
  expect_output "0x0376E6E7  -dash" sh -c 'cd "$1" && "$ZELCRC" -p mpeg-2 -- -dash' sh "$work"

  # An empty message has the CRC I mod 2^n: nothing reaches the library.
  expect_output "0xFFFFFFFF  $work/empty" zelcrc -p mpeg-2 "$work/empty"
  expect_output "0x2345  $work/empty" zelcrc --poly 0x11021 --init 0x12345 "$work/empty"
  expect_output "0x00  \"\"" zelcrc -p smbus -s ''
  expect_output "CRC16=0x0000 CRC24A=0x000000 CRC24B=0x000000 CRC24C=0x000000  -" \
    sh -c '"$ZELCRC" </dev/null'
}

test_formats() {
  expect_output "58124007  \"$digits\"" zelcrc -p mpeg-2 --format dec -s "$digits"
  expect_output "10673  \"$digits\"" zelcrc -p ccitt-false --format=dec -s "$digits"
  expect_output "CRC16=39015 CRC24A=13494019 CRC24B=2355026 CRC24C=16024185  \"$digits\"" \
    zelcrc --format dec -s "$digits"
  expect_output "03 76 e6 e7" raw_bytes -p mpeg-2 --format raw -s "$digits"
  expect_output "f4 f4" raw_bytes -p smbus --format raw -s "$digits" -s "$digits"
  expect_output "98 67 cd e7 03 23 ef 52 f4 82 79" raw_bytes --format raw -s "$digits"
  expect_output "00 00 00 00" raw_bytes --poly 0x104C11DB7 --format raw -s ''
}

# Bit strings through the _1u functions: fixed CRC, bit count, source
# offset, expected CRC.
test_bits() {
  local fixed bits offset want
  while read -r fixed bits offset want; do
    expect_output "$want  \"$digits\"" zelcrc --fixed "$fixed" --bits "$bits" --offset "$offset" -s "$digits"
  done <<'TABLE'
crc16   72  0  0x9867
crc16   68  0  0xAE52
crc16   72  3  0x0D29
crc16   72  8  0x5367
crc16   72  40 0x5367
crc24a  72  0  0xCDE703
crc24b  72  0  0x23EF52
crc24c  72  0  0xF48279
TABLE
  expect_output "$fixed_line  \"$digits\"" zelcrc --bits 72 -s "$digits"
  expect_output "0xAE52  -" sh -c 'printf 123456789 | "$ZELCRC" --fixed crc16 --bits 68'
  expect_output "ae 52" raw_bytes --fixed crc16 --bits 68 --format raw -s "$digits"
  # Only the first ceil(LEN / 8) bytes count.
  expect_output "0xAE52  \"${digits}abc\"" zelcrc --fixed crc16 --bits 68 -s "${digits}abc"
  expect_failure 2 '"12345678" has 8 bytes; --bits 68 needs 9' zelcrc --fixed crc16 --bits 68 -s 12345678
}

# Inputs of several blocks (zelcrc reads 1 MiB at a time, the CRC of one
# block being the initial value of the next) against the bit-serial
# reference, and against one call over the whole input (--bits).
test_large() {
  local big=$work/big.bin size=$((3 * 1048576 + 123))
  "$ZELCRC_REFERENCE" bytes "$size" 7 >"$big" || { fail "crc_reference bytes"; return; }
  local preset poly init want
  while read -r preset poly init; do
    want=$("$ZELCRC_REFERENCE" crc "$poly" "$init" "$big")
    expect_output "$want  $big" zelcrc -p "$preset" "$big"
    expect_output "$want  -" sh -c '"$ZELCRC" -p "$1" <"$2"' sh "$preset" "$big"
  done <<'TABLE'
CRC-32/MPEG-2       0x104C11DB7 0xFFFFFFFF
CRC-16/CCITT-FALSE  0x11021     0xFFFF
CRC-16/T10-DIF      0x18BB7     0
CRC-8/SMBUS         0x107       0
CRC-24/OPENPGP      0x1864CFB   0xB704CE
TABLE
  want=$("$ZELCRC_REFERENCE" crc 0x1000000AF 0x89ABCDEF "$big")
  expect_output "$want  $big" zelcrc --poly 0x1000000AF --init 0x89ABCDEF "$big"
  expect_output "$want  $big" without_clmul "$ZELCRC" --poly 0x1000000AF --init 0x89ABCDEF "$big"

  local line=
  for poly in 0x11023 0x1864CFB 0x1800063 0x1B2B117; do
    line+=$(printf '%s=%s ' "${fixed_labels[$poly]}" "$("$ZELCRC_REFERENCE" crc "$poly" 0 "$big")")
  done
  expect_output "${line% }  $big" zelcrc "$big"
  expect_output "${line% }  $big" zelcrc --bits $((8 * size)) "$big"
}

# Exit status, message, arguments ($work stands for the work directory).
test_errors() {
  mkdir "$work/directory"
  local status message args
  while IFS='|' read -r status message args; do
    message=${message//'$work'/$work}
    eval "local argv=($args)"
    expect_failure "$status" "$message" zelcrc "${argv[@]}"
  done <<'TABLE'
2|unknown preset 'nope'|-p nope -s x
2|unknown option '--bogus'|--bogus
2|unknown option '-x'|-x
2|--poly needs a value|--poly
2|--init needs --poly|--init 5 -s x
2|--poly needs a hexadecimal number of at most 64 bits, not '0xZZ'|--poly 0xZZ -s x
2|--poly needs a hexadecimal number of at most 64 bits, not '0x'|--poly 0x -s x
2|--poly needs a hexadecimal number of at most 64 bits|--poly 0x10000000000000000 -s x
2|--init needs a hexadecimal number of at most 32 bits|--poly 0x11021 --init 0x100000000 -s x
2|--bits needs a whole number from 1 to 2147483647, not '0'|--bits 0 -s x
2|--bits needs a whole number from 1 to 2147483647, not '2147483648'|--bits 2147483648 -s x
2|--offset needs a whole number from 0 to 2147483647, not '-1'|--bits 8 --offset -1 -s x
2|--bits computes the fixed CRCs only|-p xmodem --bits 8 -s x
2|--bits computes the fixed CRCs only|--poly 0x107 --bits 8 -s x
2|--offset needs --bits|--offset 3 -s x
2|unknown format 'xml': choose hex, dec or raw|--format xml -s x
2|--list takes no other arguments|--list -s x
2|--check takes no other arguments|--check -p xmodem
2|--list and --check exclude each other|--list --check
2|--preset excludes --poly, --init and --fixed|-p xmodem --poly 0x107 -s x
2|--preset excludes --poly, --init and --fixed|-p xmodem --fixed crc16 -s x
2|--fixed excludes --poly and --init|--fixed crc16 --poly 0x107 -s x
2|--preset given more than once|-p xmodem -p smbus -s x
2|unknown fixed CRC 'crc32'|--fixed crc32 -s x
2|--version takes no value|--version=1
2|--bench takes no other arguments|--bench -s x
2|--bench and --check exclude each other|--bench --check
2|--bench-time needs --bench|--bench-time 1 -s x
2|--bench-time needs a value|--bench --bench-time
2|--bench-time needs a number of seconds from 0.1 to 3600, not '0.05'|--bench --bench-time 0.05
2|--bench-time needs a number of seconds from 0.1 to 3600, not '3601'|--bench --bench-time 3601
2|--bench-time needs a number of seconds from 0.1 to 3600, not 'nan'|--bench --bench-time nan
2|--bench-time needs a number of seconds from 0.1 to 3600, not '1s'|--bench --bench-time 1s
2|--bench-time given more than once|--bench --bench-time 1 --bench-time 2
3|cannot open '$work/missing': No such file or directory|"$work/missing"
3|cannot read '$work/directory'|"$work/directory"
4|zelsGenCRCOptPoly_8u failed: zelErrPolyDegree (-228)|--poly 0x3FFFF -s x
4|zelsGenCRCOptPoly_8u failed: zelErrPolyDegree (-228)|--poly 0x3FFFF -s ''
4|zelsGenCRCOptPoly_8u failed: zelErrPolyDegree (-228)|--poly 0 -s x
4|zelsGenCRCOptPoly_8u failed: zelErrPolyDegree (-228)|--poly 0x1FFFFFFFF1 -s x
TABLE

  checks=$((checks + 1))
  zelcrc --bogus 2>"$work/stderr"
  [ "$(sed -n 2p "$work/stderr")" == "Try 'zelcrc --help' for more information." ] ||
    fail "no pointer to --help after a usage error"

  # An unreadable input among readable ones: the others are still done.
  printf '%s' "$digits" >"$work/digits"
  local out
  checks=$((checks + 1))
  out=$(zelcrc -p xmodem "$work/digits" "$work/missing" "$work/digits" 2>"$work/stderr")
  status=$?
  [ "$status" -eq 3 ] || fail "exit $status (want 3) with one missing input among two"
  [ "$out" == "0x31C3  $work/digits"$'\n'"0x31C3  $work/digits" ] || fail "outputs beside a missing input: $out"
  grep -qF "cannot open '$work/missing'" "$work/stderr" || fail "missing input not reported"

  if [ -w /dev/full ]; then
    expect_failure 3 "cannot write to standard output" sh -c '"$ZELCRC" -s x >/dev/full'
  fi
}

# Above 64 MiB: a progress bar on stderr only when stderr is a terminal.
make_progress_input() {
  head -c $((65 << 20)) /dev/zero >"$work/zeros"
  want=$("$ZELCRC_REFERENCE" crc 0x104C11DB7 0xFFFFFFFF "$work/zeros")
}

test_progress() {
  local want
  make_progress_input
  expect_output "$want  $work/zeros" zelcrc -p mpeg-2 "$work/zeros"
  checks=$((checks + 1))
  [ ! -s "$work/stderr" ] || fail "stderr not empty without a terminal: $(od -c "$work/stderr" | head -n 3)"
}

test_progress_terminal() {
  command -v script >/dev/null || { echo "no script(1) to give zelcrc a terminal"; exit 77; }
  local want
  make_progress_input
  checks=$((checks + 1))
  script -qec "\"$ZELCRC\" -p mpeg-2 \"$work/zeros\" >\"$work/stdout\"" /dev/null >"$work/terminal" ||
    fail "zelcrc under script(1) failed"
  grep -qE "zelcrc: .*zeros \[#{40}\] 100%" "$work/terminal" ||
    fail "no progress bar on the terminal: $(head -c 200 "$work/terminal" | od -c | head -n 4)"
  [ "$(cat "$work/stdout")" == "$want  $work/zeros" ] || fail "result under a terminal: $(cat "$work/stdout")"
}

case $group in
  version | help | check_values | list | check | check_without_clmul | bench | bench_without_clmul | \
    mismatch | inputs | formats | bits | large | errors | progress | progress_terminal) "test_$group" ;;
  *) echo "unknown group '$group'" >&2; exit 2 ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$group: $failures of $checks checks failed" >&2
  exit 1
fi
echo "$group: $checks checks passed"
