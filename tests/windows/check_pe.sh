#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The PE tables of the Windows build, read from the files with objdump:
# zeley8.dll exports exactly the names of zeley8.def under their ordinals and
# imports ownGetFeature from zelcore.dll by name; zelcore.dll exports
# ownGetFeature alone; neither, nor any program given after them, needs a DLL
# beyond zelcore.dll and the system's (no libstdc++, libgcc or winpthread
# beside them).
#   check_pe.sh zeley8.def OBJDUMP zeley8.dll zelcore.dll [program.exe ...]
set -eu
. "$(dirname "$0")/../exports.sh"
def=$1 objdump=$2 lib=$3 core=$4
shift 4
failed=0
fail() { echo "$*"; failed=1; }

# NAME ORDINAL per export, sorted by name: the name table gives each name's
# index into the address table, which counts from the ordinal base.
exports() {
  "$objdump" -p "$1" | awk '
    /Ordinal Base/ { base = $NF }
    /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
    inside && /^[[:space:]]*$/ { inside = 0 }
    inside { gsub(/[][]/, " "); print $2, $1 + base }' | sort
}
dlls() { "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'; }
# By-name imports from one DLL: the member lines of its block.
imports_from() {
  "$objdump" -p "$1" | awk -v dll="$2" '
    /DLL Name:/ { inside = (tolower($3) == dll); next }
    inside && /^[[:space:]]*$/ { inside = 0 }
    inside && /^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[^[:space:]]+$/ { print $3 }'
}
system_only() {
  local file=$1 allowed=$2 d
  for d in $(dlls "$file"); do
    echo "$d" | grep -q -x -E "$allowed|kernel32\.dll|msvcrt\.dll|ucrtbase\.dll|api-ms-win-crt-.*\.dll" ||
      fail "$(basename "$file") imports from $d"
  done
}

want=$(def_exports "$def" | sort)
have=$(exports "$lib")
[ "$want" = "$have" ] || {
  fail "zeley8.dll exports (name, ordinal) differ from $def:"
  diff <(echo "$want") <(echo "$have") || true
}
"$objdump" -p "$lib" | grep -q -E '^Name[[:space:]]+[0-9a-f]+ zeley8\.dll$' || fail "export directory does not name zeley8.dll"

dlls "$lib" | grep -q -x zelcore.dll || fail "zeley8.dll does not import zelcore.dll: $(dlls "$lib" | xargs)"
core_imports=$(imports_from "$lib" zelcore.dll)
[ "$core_imports" = ownGetFeature ] || fail "zeley8.dll imports from zelcore.dll: '${core_imports}', want ownGetFeature by name"
system_only "$lib" 'zelcore\.dll'

[ "$(exports "$core" | cut -d' ' -f1)" = ownGetFeature ] || fail "zelcore.dll exports: $(exports "$core" | xargs)"
system_only "$core" ''

for program in "$@"; do
  system_only "$program" 'zeley8\.dll|zelcore\.dll|version\.dll'
done

[ $failed -eq 0 ] && echo "PE exports and imports as expected"
exit $failed
