#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The PE tables of the Windows build, read from the files with objdump:
# zeley8.dll exports exactly the names of zeley8.def under their ordinals and
# imports ownGetFeature from zelcore.dll by name; zelcore.dll exports
# ownGetFeature alone; neither needs a DLL beyond zelcore.dll and the
# system's, nor any program given after them one beyond those, zeley8.dll
# and zelmodel.dll (no libstdc++, libgcc or winpthread beside them).
#   check_pe.sh zeley8.def OBJDUMP zeley8.dll zelcore.dll [program.exe ...]
set -eu
. "$(dirname "$0")/../exports.sh"
. "$(dirname "$0")/pe_tables.sh"
def=$1 objdump=$2 lib=$3 core=$4
shift 4
failed=0
fail() { echo "$*"; failed=1; }

want=$(def_exports "$def" | sort)
have=$(exports "$lib")
[ "$want" = "$have" ] || {
  fail "zeley8.dll exports (name, ordinal) differ from $def:"
  diff <(echo "$want") <(echo "$have") || true
}
[ "$(export_name "$lib")" = zeley8.dll ] || fail "export directory does not name zeley8.dll"

dlls "$lib" | grep -q -x zelcore.dll || fail "zeley8.dll does not import zelcore.dll: $(dlls "$lib" | xargs)"
core_imports=$(imports_from "$lib" zelcore.dll)
[ "$core_imports" = ownGetFeature ] || fail "zeley8.dll imports from zelcore.dll: '${core_imports}', want ownGetFeature by name"
system_only "$lib" 'zelcore\.dll'

[ "$(exports "$core" | cut -d' ' -f1)" = ownGetFeature ] || fail "zelcore.dll exports: $(exports "$core" | xargs)"
system_only "$core" ''

for program in "$@"; do
  system_only "$program" 'zeley8\.dll|zelmodel\.dll|zelcore\.dll|version\.dll'
done

[ $failed -eq 0 ] && echo "PE exports and imports as expected"
exit $failed
