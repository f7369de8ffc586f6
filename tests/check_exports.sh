#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The shared library exports exactly the eleven names and needs only
# libzelcore (and the C library); no C++ runtime.
set -eu
lib=$1
expected="zeleGetLibVersion zelsCRC16_1u zelsCRC16_8u zelsCRC24a_1u zelsCRC24a_8u zelsCRC24b_1u
zelsCRC24b_8u zelsCRC24c_1u zelsCRC24c_8u zelsCRC_8u zelsGenCRCOptPoly_8u"
want=$(printf '%s\n' $expected | sort)
have=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
if [ "$want" != "$have" ]; then
  echo "exported names differ from the expected eleven:"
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
