// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The few calls whose spelling differs between POSIX and Windows.
#ifndef ZELCRC_PLATFORM_H
#define ZELCRC_PLATFORM_H

#include <cstdio>

namespace zelcrc {

// True when `stream` is connected to a terminal (a console on Windows).
bool is_terminal(std::FILE *stream);

// Puts `stream` in binary mode, so that Windows translates no line ends;
// nothing to do elsewhere.
void set_binary_mode(std::FILE *stream);

} // namespace zelcrc

#endif
