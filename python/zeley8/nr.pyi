# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
# Types of zeley8.nr: bits are numpy arrays (or other buffers) of one bit per
# element; a 1-D array is one block, one of more dimensions [..., n] a batch
# of blocks, one per row of its last axis.
#
# Integer and bool elements are 0 or 1.  Float elements (float16, float32,
# float64) are read only under the keyword floats, which names what they are
# (without it, TypeError; with integer or bool bits, TypeError too):
#   'bits'               each exactly 0.0 or 1.0, as Sionna passes bits
#                        (float32 tensors of 0 and 1); anything else is a
#                        ValueError.
#   'llr-positive-is-1'  LLR = ln(P(bit = 1) / P(bit = 0)): a positive LLR
#                        decides 1.  Sionna's convention (its demappers'
#                        LLRs, and hard_decisions: llr > 0 gives 1).
#   'llr-positive-is-0'  LLR = ln(P(bit = 0) / P(bit = 1)): a positive LLR
#                        decides 0.  MATLAB's convention (nrLDPCDecode's soft
#                        bits and ldpcDecode: llr < 0 gives 1).
# An LLR of 0.0 or -0.0 decides 0 under both conventions; +-inf decide by
# their sign; a NaN is a ValueError.  attach and segment take bits to send,
# floats='bits' alone; detach gives the received elements back as they are
# (LLRs stay LLRs); desegment reads the first K' elements of each row alone,
# so a float filler may hold anything, a NaN included.
from typing import Literal, NamedTuple, Optional, Tuple, Union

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

_Floats = Optional[Literal["bits", "llr-positive-is-1", "llr-positive-is-0"]]

def attach(model: Union[str, Model], bits: numpy.typing.ArrayLike, mask: int = 0, *,
           floats: Optional[Literal["bits"]] = None) -> numpy.ndarray: ...
def check(model: Union[str, Model], bits: numpy.typing.ArrayLike, mask: int = 0, *,
          floats: _Floats = None) -> Union[bool, numpy.ndarray]: ...
def detach(model: Union[str, Model], bits: numpy.typing.ArrayLike, mask: int = 0, *,
           floats: _Floats = None) -> Tuple[numpy.ndarray, Union[int, numpy.ndarray]]: ...
def segmentation(A: int, rate: Union[float, Tuple[int, int]]) -> Segmentation: ...
def segment(seg: Segmentation, bits: numpy.typing.ArrayLike, *,
            floats: Optional[Literal["bits"]] = None) -> numpy.ndarray: ...
def desegment(seg: Segmentation, blocks: numpy.typing.ArrayLike, *, floats: _Floats = None) -> Desegmented: ...
