# SPDX-License-Identifier: BSD-3-Clause
# SPDX-FileCopyrightText: the zeley8 authors
"""Exact CRCs over bytes, bit strings and numpy bit arrays.

    >>> import zeley8
    >>> hex(zeley8.crc('CRC-32', b'123456789'))
    '0xcbf43926'

zeley8.models() lists the catalogue, zeley8.Model makes any other model of
widths 1 to 64 (every value a Python int of up to 64 bits); zeley8.crc /
zeley8.Crc compute CRCs of bytes (Crc as a hashlib object does), zeley8.crc_many
those of many messages in one call;
zeley8.append_crc / zeley8.check_codeword make and check codewords;
zeley8.crc_bits computes CRCs of packed bit strings in TS 38.212 order;
zeley8.nr.attach / zeley8.nr.check / zeley8.nr.detach the 38.212 CRC
attachment and its receive side over numpy arrays of one bit per element
(integers or bools; floats, 0.0/1.0 bits or LLRs, as the keyword floats=
names them), one block or a batch of blocks per call; zeley8.nr.segmentation / segment /
desegment the LDPC transport-block chain (TB CRC, code blocks and filler).
"""
import sys as _sys

from ._zeley8 import (Crc, Model, Version, aliases, append_crc, check_codeword, combine, crc, crc_bits, crc_many,
                      model, models, nr, version)

nr.__name__ = __name__ + ".nr"
_sys.modules[nr.__name__] = nr
__version__ = f"{version().major}.{version().minor}.{version().update}"
__all__ = ["Crc", "Model", "Version", "aliases", "append_crc", "check_codeword", "combine", "crc", "crc_bits",
           "crc_many", "model", "models", "nr", "version"]
