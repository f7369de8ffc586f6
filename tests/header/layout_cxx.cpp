// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The checks of layout.c compiled as C++ (C++98 and C++03).
#include "layout.c"
