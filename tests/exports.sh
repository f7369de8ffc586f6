# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The exports as src/frame/zeley8.def lists them, for the scripts that check
# the built libraries (sourced, not run):
#   def_exports FILE   one line per export: NAME ORDINAL, in the file's order
def_exports() {
  sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\)[[:space:]]*@\([0-9][0-9]*\)[[:space:]]*$/\1 \2/p' "$1"
}
