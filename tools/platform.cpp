// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "platform.h"

#ifdef _WIN32
#  include <fcntl.h>
#  include <io.h>
#else
#  include <unistd.h>
#endif

namespace zelcrc {

#ifdef _WIN32

bool is_terminal(std::FILE *stream)
{
    return _isatty(_fileno(stream)) != 0;
}

void set_binary_mode(std::FILE *stream)
{
    _setmode(_fileno(stream), _O_BINARY);
}

#else

bool is_terminal(std::FILE *stream)
{
    return isatty(fileno(stream)) != 0;
}

void set_binary_mode(std::FILE *)
{
}

#endif

} // namespace zelcrc
