#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The PE tables of zelmodel.dll, read from the file with objdump: it exports
# by name exactly the functions zelmodel.h declares with ZELM_API, under the
# module name zelmodel.dll; imports ownGetFeature from zelcore.dll by name
# and nothing but the system's DLLs besides (no zeley8.dll, no libstdc++,
# libgcc or winpthread); and carries a version resource.
#   check_pe_model.sh zelmodel.h OBJDUMP zelmodel.dll
set -eu
. "$(dirname "$0")/pe_tables.sh"
header=$1 objdump=$2 lib=$3
failed=0
fail() { echo "$*"; failed=1; }

want=$(sed -n 's/^ZELM_API .*[ *]\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' "$header" | sort)
[ -n "$want" ] || { echo "no ZELM_API declarations in $header"; exit 1; }
have=$(exports "$lib" | cut -d' ' -f1)
[ "$want" = "$have" ] || {
  fail "zelmodel.dll exports differ from the declarations of $header:"
  diff <(echo "$want") <(echo "$have") || true
}
[ "$(export_name "$lib")" = zelmodel.dll ] || fail "export directory does not name zelmodel.dll"

core_imports=$(imports_from "$lib" zelcore.dll)
[ "$core_imports" = ownGetFeature ] || fail "zelmodel.dll imports from zelcore.dll: '${core_imports}', want ownGetFeature by name"
system_only "$lib" 'zelcore\.dll'

# RT_VERSION (16) among the resource types; its contents are read back under
# wine (test_version_resource.cpp).
"$objdump" -p "$lib" | sed -n '/^The .rsrc Resource Directory section/,/^$/p' | grep -q -E '^[0-9a-f]+ {3}Entry: ID: 0x000010,' ||
  fail "zelmodel.dll has no version resource"

[ $failed -eq 0 ] && echo "zelmodel.dll: $(echo "$want" | wc -l) exports, imports and version resource as expected"
exit $failed
