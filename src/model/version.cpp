// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The version record of zelmodel: the release of zeley8 it is built with,
// the baseline target code (its paths are chosen at run time, zelmPath).
#include "zelmodel.h"
#include "zeley8_build.h"

namespace {

constexpr zelLibVersion lib_version = {
    ZEL_VERSION_MAJOR,
    ZEL_VERSION_MINOR,
    ZEL_VERSION_UPDATE,
    ZEL_VERSION_REVISION,
    {'y', '8', '\0', '\0'},
    "zelM models",
    ZEL_VERSION_TEXT,
    ZEL_BUILD_DATE,
};

} // namespace

extern "C" ZELM_API const zelLibVersion *zelmGetLibVersion(void)
{
    return &lib_version;
}
