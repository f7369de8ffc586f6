# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# The numbers of the version record, from the project's version, and the
# version text "major.minor.update (r0x<revision in lower-case hex>)", for
# the version record and the Windows resource.
set(ZEL_VERSION_MAJOR ${zeley8_VERSION_MAJOR})
set(ZEL_VERSION_MINOR ${zeley8_VERSION_MINOR})
set(ZEL_VERSION_UPDATE ${zeley8_VERSION_PATCH})
math(EXPR ZEL_VERSION_REVISION_HEX "${ZEL_VERSION_REVISION}" OUTPUT_FORMAT HEXADECIMAL)
string(TOLOWER "${ZEL_VERSION_REVISION_HEX}" ZEL_VERSION_REVISION_HEX)
set(ZEL_VERSION_TEXT "${ZEL_VERSION_MAJOR}.${ZEL_VERSION_MINOR}.${ZEL_VERSION_UPDATE} (r${ZEL_VERSION_REVISION_HEX})")
set(ZEL_FILE_VERSION_TEXT "${ZEL_VERSION_MAJOR},${ZEL_VERSION_MINOR},${ZEL_VERSION_UPDATE},${ZEL_FILE_VERSION_BUILD}")
