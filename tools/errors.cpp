// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "errors.h"

namespace zelcrc {

// Turns the library's status codes into names and its errors into exceptions. A negative status is
// an error and throws with the function's name, the status name and the number; other statuses
// pass. A code without a case is still told apart by its sign.
const char *result_name(zelResult status)
{
    switch (status) {
    case zelOk: return "zelOk";
    case zelWarnBitwiseFallback: return "zelWarnBitwiseFallback";
    case zelErrPolyMismatch: return "zelErrPolyMismatch";
    case zelErrLength: return "zelErrLength";
    case zelErrNullPointer: return "zelErrNullPointer";
    case zelErrBitOffset: return "zelErrBitOffset";
    case zelErrPolyDegree: return "zelErrPolyDegree";
    default: return status < 0 ? "unknown error" : "unknown warning";
    }
}

void require_success(zelResult status, const char *function)
{
    if (status < 0)
        throw ToolError(exit_library, std::string(function) + " failed: " + result_name(status) + " (" +
                                          std::to_string(status) + ")");
}

} // namespace zelcrc
