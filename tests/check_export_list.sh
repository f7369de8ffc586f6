#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The module-definition file is the one list of the exports; the others are
# held to it: its ordinals run 1, 2, 3, ... in the order the public header
# declares the functions, the header declares exactly its names, and the
# version script of the shared library makes exactly them global.
#   check_export_list.sh zeley8.def zeley8.h exports.map
set -eu
. "$(dirname "$0")/exports.sh"
def=$1 header=$2 map=$3
failed=0
fail() { echo "$*"; failed=1; }

listed=$(def_exports "$def")
names=$(echo "$listed" | cut -d' ' -f1)
[ -n "$names" ] || { echo "no exports found in $def"; exit 1; }
ordinals=$(echo "$listed" | cut -d' ' -f2 | xargs)
[ "$ordinals" = "$(seq -s ' ' 1 "$(echo "$names" | wc -l)")" ] ||
  fail "ordinals in $def are '$ordinals', want 1 to N in order"
# Every export line of the .def carries an ordinal.
unnumbered=$(sed -n '/^EXPORTS/,$p' "$def" | grep -v -E '^(EXPORTS|[[:space:]]*;|[[:space:]]*$)' |
  grep -v -E '@[0-9]+[[:space:]]*$' || true)
[ -z "$unnumbered" ] || fail "exports without an ordinal in $def: $unnumbered"

declared=$(sed -n 's/^ZEL_API .*[ *]\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' "$header")
[ "$declared" = "$names" ] || {
  fail "$header declares, in order, other functions than $def lists:"
  diff <(echo "$names") <(echo "$declared") || true
}

global=$(sed -n '/global:/,/local:/p' "$map" | sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\);.*/\1/p')
[ "$(echo "$global" | sort)" = "$(echo "$names" | sort)" ] || {
  fail "$map makes other names global than $def lists:"
  diff <(echo "$names" | sort) <(echo "$global" | sort) || true
}

[ $failed -eq 0 ] && echo "$(echo "$names" | wc -l) exports, one list: $def"
exit $failed
