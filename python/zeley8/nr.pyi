# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Types of zeley8.nr: bits are numpy arrays (or other buffers) of one bit per
# element; a 1-D array is one block, a 2-D array one block per row.
from typing import Union

import numpy
import numpy.typing

from . import Model

def attach(model: Union[str, Model], bits: numpy.typing.ArrayLike, mask: int = 0) -> numpy.ndarray: ...
def check(model: Union[str, Model], bits: numpy.typing.ArrayLike, mask: int = 0) -> Union[bool, numpy.ndarray]: ...
