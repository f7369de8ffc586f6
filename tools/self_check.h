// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// --list and --check: the presets' check values, computed through the
// library and compared with the expected ones.
#ifndef ZELCRC_SELF_CHECK_H
#define ZELCRC_SELF_CHECK_H

#include "errors.h"

namespace zelcrc {

// Prints the preset table with the live check values; exit_check_failed
// when one differs from its expected value.
ExitCode list_presets();

// Computes every preset's check value through each way into the library
// and prints OK or FAIL for each; exit_check_failed on any failure.
ExitCode check_presets();

} // namespace zelcrc

#endif
