# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Derives the version text "major.minor.update (r0x<revision in lower-case hex>)"
# from the release numbers, for the version record and the Windows resource.
math(EXPR _zel_rev_hex "${ZEL_VERSION_REVISION}" OUTPUT_FORMAT HEXADECIMAL)
string(TOLOWER "${_zel_rev_hex}" _zel_rev_hex)
string(REGEX REPLACE "^0x" "" _zel_rev_digits "${_zel_rev_hex}")
set(ZEL_VERSION_TEXT "${ZEL_VERSION_MAJOR}.${ZEL_VERSION_MINOR}.${ZEL_VERSION_UPDATE} (r0x${_zel_rev_digits})")
set(ZEL_FILE_VERSION_TEXT "${ZEL_VERSION_MAJOR},${ZEL_VERSION_MINOR},${ZEL_VERSION_UPDATE},${ZEL_FILE_VERSION_BUILD}")
