#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The shared library exports exactly the names of zeley8.def and needs only
# libzelcore (and the C library); no C++ runtime.
#   check_exports.sh zeley8.def libzeley8.so
set -eu
. "$(dirname "$0")/exports.sh"
def=$1 lib=$2
want=$(def_exports "$def" | cut -d' ' -f1 | sort)
have=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
if [ "$want" != "$have" ]; then
  echo "exported names differ from those of $def:"
  diff <(echo "$want") <(echo "$have") || true
  exit 1
fi
needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "$needed" | grep -qx 'libzelcore.so.1' || { echo "does not import libzelcore.so.1: $needed"; exit 1; }
if echo "$needed" | grep -v -x -E 'libzelcore\.so\.1|libc\.so\.6' | grep -q .; then
  echo "needs more than libzelcore and libc: $needed"; exit 1
fi
nm -D --undefined-only "$lib" | grep -qw ownGetFeature || { echo "ownGetFeature is not a dynamic import"; exit 1; }
echo "exports and imports as expected"
