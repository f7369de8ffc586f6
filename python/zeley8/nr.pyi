# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Types of zeley8.nr: bits are numpy arrays (or other buffers) of one bit per
# element; a 1-D array is one block, one of more dimensions [..., n] a batch
# of blocks, one per row of its last axis.
from typing import NamedTuple, Tuple, Union

import numpy
import numpy.typing

from . import Model

class Segmentation(NamedTuple):
    A: int
    L: int
    B: int
    base_graph: int
    C: int
    Lcb: int
    Kprime: int
    K: int
    Zc: int
    F: int

class Desegmented(NamedTuple):
    bits: numpy.ndarray
    block_ok: numpy.ndarray
    tb_ok: bool
    syndromes: numpy.ndarray

def attach(model: Union[str, Model], bits: numpy.typing.ArrayLike, mask: int = 0) -> numpy.ndarray: ...
def check(model: Union[str, Model], bits: numpy.typing.ArrayLike, mask: int = 0) -> Union[bool, numpy.ndarray]: ...
def detach(model: Union[str, Model], bits: numpy.typing.ArrayLike,
           mask: int = 0) -> Tuple[numpy.ndarray, Union[int, numpy.ndarray]]: ...
def segmentation(A: int, rate: Union[float, Tuple[int, int]]) -> Segmentation: ...
def segment(seg: Segmentation, bits: numpy.typing.ArrayLike) -> numpy.ndarray: ...
def desegment(seg: Segmentation, blocks: numpy.typing.ArrayLike) -> Desegmented: ...
