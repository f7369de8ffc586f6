# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The PE tables of a file as objdump ($objdump) reads them, for the scripts
# that check the Windows build (sourced, not run):
#   exports FILE           NAME ORDINAL per export, sorted by name
#   dlls FILE              the DLLs it imports from, in lower case
#   imports_from FILE DLL  its by-name imports from DLL
#   system_only FILE RE    fails (fail MESSAGE) for each DLL it imports
#                          from that is neither the system's nor matches RE
#   export_name FILE       the module name of its export directory

# The name table gives each name's index into the address table, which
# counts from the ordinal base.
exports() {
  "$objdump" -p "$1" | awk '
    /Ordinal Base/ { base = $NF }
    /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
    inside && /^[[:space:]]*$/ { inside = 0 }
    inside { gsub(/[][]/, " "); print $2, $1 + base }' | sort
}
dlls() { "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'; }
# The member lines of the DLL's block.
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
export_name() { "$objdump" -p "$1" | sed -n 's/^Name[[:space:]]\{1,\}[0-9a-f]\{1,\} \(.*\)$/\1/p'; }
