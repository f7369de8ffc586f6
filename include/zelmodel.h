/* SPDX-License-Identifier: BSD-3-Clause */
/* SPDX-FileCopyrightText: the zeley8 authors */
/*
 * zelmodel: CRCs of every model of widths 1 to 64, in the notation of the
 * public CRC catalogue, at the speed of the processor.
 *
 * A model is six parameters (zelmParams): the width w (1..64), the
 * polynomial without its x^w term, the initial register, whether input bytes
 * enter least significant bit first (refin), whether the register is
 * reflected before the final XOR (refout), and that XOR.  zelmBind checks
 * them, derives the folding constants and chooses the code path for this
 * processor once, into a caller-owned zelmModel; every later call on it
 * makes no query, lookup or derivation.
 *
 * A CRC is a 64-bit word with the model's w bits at the bottom and zeros
 * above.  Lengths are size_t bytes (0 allowed, the data pointer may then be
 * null) or uint64_t bits.  Every function validates its arguments first and
 * on an error (negative status) writes nothing; none allocates, logs or
 * keeps state of its own beyond the catalogue's bound models, made once;
 * any number of threads may call any function at once, and share a bound
 * model for reading.
 */
#ifndef ZELMODEL_H
#define ZELMODEL_H

#include <stddef.h>
#include <stdint.h>

#include "zeley8.h"

#if defined(_WIN32)
#  if defined(ZELMODEL_BUILDING)
#    define ZELM_API __declspec(dllexport)
#  elif defined(ZELMODEL_STATIC)
#    define ZELM_API
#  else
#    define ZELM_API __declspec(dllimport)
#  endif
#else
#  define ZELM_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses: zeley8.h's zelOk, zelErrLength and zelErrNullPointer with their
 * meanings, and these, which no zeley8.h value shares. */
enum {
    zelmErrWidth = -1101,      /* width not in 1..64 */
    zelmErrParameter = -1102,  /* poly, init, xorout or a CRC wider than the width */
    zelmErrModel = -1103,      /* not a model bound by zelmBind (or damaged) */
    zelmErrReflected = -1104,  /* a bit-string call on a model with refin */
    zelmErrName = -1105,       /* no catalogue model has that name or alias */
    zelmErrIndex = -1106       /* catalogue index out of range */
};

/* A model in the catalogue's notation. */
typedef struct zelmParams {
    uint64_t poly;   /* without the x^width term (CRC-32: 0x04C11DB7) */
    uint64_t init;   /* register before the first bit, not reflected */
    uint64_t xorout; /* XORed onto the (reflected when refout) register */
    int32_t width;   /* 1..64 */
    uint8_t refin;   /* 1: each byte enters least significant bit first */
    uint8_t refout;  /* 1: the register is reflected before xorout */
    uint8_t reserved[2];
} zelmParams;

/* A bound model: constants and code path.  Plain bytes, copyable with
 * memcpy within the process that bound it; 512 bytes, room to spare. */
#define ZELM_MODEL_BYTES 512
typedef struct zelmModel {
    uint64_t opaque[ZELM_MODEL_BYTES / 8];
} zelmModel;

/* The register of a CRC being computed in pieces (zelmStart, zelmUpdate_8u,
 * zelmFinish): 32 bytes. */
typedef struct zelmState {
    uint64_t opaque[4];
} zelmState;

/* A catalogue entry: the name (NUL-terminated, constant), the parameters,
 * the CRC of the nine ASCII digits "123456789" and the residue (the
 * register, reflected as the output is, after any message followed by its
 * CRC, before xorout). */
typedef struct zelmEntry {
    const char *name;
    zelmParams params;
    uint64_t check;
    uint64_t residue;
} zelmEntry;

/* Code paths a bound model may take (zelmPath). */
enum {
    zelmPathBitwise = 0,      /* bit-serial: no carry-less multiplication */
    zelmPathFold128Sse = 1,   /* PCLMULQDQ, legacy SSE (y8) */
    zelmPathFold128Avx = 2,   /* PCLMULQDQ, VEX-encoded, AVX2 (v3) */
    zelmPathFold256 = 3,      /* VPCLMULQDQ on 256-bit registers, AVX2 (v3) */
    zelmPathFold512 = 4,      /* VPCLMULQDQ on 512-bit registers, AVX-512 (v4) */
    zelmPathCount = 5
};

/* Checks: params or model null -> zelErrNullPointer; width -> zelmErrWidth;
 * poly, init or xorout with bits at or above the width -> zelmErrParameter. */
ZELM_API zelResult zelmBind(const zelmParams *params, zelmModel *model);

/* The parameters a bound model was made from. */
ZELM_API zelResult zelmParamsOf(const zelmModel *model, zelmParams *params);

/* CRC of `len` bytes.  Checks: model or crc null, or src null with len > 0
 * -> zelErrNullPointer; model not bound -> zelmErrModel. */
ZELM_API zelResult zelmCRC_8u(const zelmModel *model, const uint8_t *src, size_t len, uint64_t *crc);

/* The same CRC in pieces: start, then update with each piece in order,
 * then finish (which leaves the state as it is, so that more may follow). */
ZELM_API zelResult zelmStart(const zelmModel *model, zelmState *state);
ZELM_API zelResult zelmUpdate_8u(const zelmModel *model, zelmState *state, const uint8_t *src, size_t len);
ZELM_API zelResult zelmFinish(const zelmModel *model, const zelmState *state, uint64_t *crc);

/* CRCs of `count` independent messages: src[i] of len[i] bytes gives crc[i].
 * Checks: model, src, len or crc null (src[i] null with len[i] > 0)
 * -> zelErrNullPointer, nothing written. */
ZELM_API zelResult zelmCRCMany_8u(const zelmModel *model, const uint8_t *const *src, const size_t *len,
                                  size_t count, uint64_t *crc);

/* CRC of A followed by B from crcA, crcB and B's length in bytes, in
 * O(log lenB).  Checks: a CRC wider than the model -> zelmErrParameter. */
ZELM_API zelResult zelmCombine(const zelmModel *model, uint64_t crcA, uint64_t crcB, uint64_t lenB,
                               uint64_t *crc);

/* CRC of the message bits a0 .. a(bitLen-1) in the order of 3GPP TS 38.212
 * section 5.1: a0 the most significant bit of src[0], the last 1 to 7 bits
 * from the top of the last byte; reads ceil(bitLen / 8) bytes.  Checks as
 * zelmCRC_8u; a model with refin -> zelmErrReflected. */
ZELM_API zelResult zelmCRC_1u(const zelmModel *model, const uint8_t *src, uint64_t bitLen, uint64_t *crc);

/* The model's check value and residue (see zelmEntry). */
ZELM_API zelResult zelmCheck(const zelmModel *model, uint64_t *check, uint64_t *residue);

/* The code path the model took (zelmPath...), and its name ("fold512"...). */
ZELM_API zelResult zelmPath(const zelmModel *model, int32_t *path, const char **name);

/* The catalogue: the number of models, entry `index`, the index of a name
 * or alias (ASCII, any case; `name` need not be NUL-terminated), and the
 * library's own bound form of entry `index`, made on first use and valid
 * while the library is loaded.  The bound forms are one array in index
 * order: entry i's is entry 0's plus i. */
ZELM_API size_t zelmCatalogueSize(void);
ZELM_API zelResult zelmCatalogueEntry(size_t index, zelmEntry *entry);
ZELM_API zelResult zelmFindModel(const char *name, size_t nameLen, size_t *index);
ZELM_API zelResult zelmCatalogueModel(size_t index, const zelmModel **model);

/* The version record: release, revision and build date as zeley8's, the
 * processor target code of this build ("y8") and the name "zelM models". */
ZELM_API const zelLibVersion *zelmGetLibVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* ZELMODEL_H */
