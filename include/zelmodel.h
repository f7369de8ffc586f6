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

/* ------------------------------------------------------------------------
 * The transport-block chain of 3GPP TS 38.212 for the LDPC-coded channels:
 * TB CRC attachment (7.2.1, 6.2.1), LDPC base-graph selection (7.2.2,
 * 6.2.2) and code-block segmentation with CRC24B and filler bits (5.2.2),
 * and the receive side that joins the code blocks and checks every CRC.
 *
 * Bit strings are packed as zelmCRC_1u reads them: bit i is bit 7 - i % 8
 * of byte i / 8.  A string of n bits takes ceil(n / 8) bytes; the bits after
 * the last in its last byte are written as zeros and ignored when read.
 * The CRCs are the catalogue's gCRC24A, gCRC16 and gCRC24B, bound by the
 * library.  Arguments are checked as above; buffers must not overlap
 * (zelmNrAttachTbCrc excepted).
 * ------------------------------------------------------------------------ */

enum {
    zelmErrSegmentation = -1107, /* 5.2.2 gives no segmentation: B' = B + 24 C is not a multiple of C,
                                    or a zelmNrSegmentation zelmNrSegmentationOf did not make */
    zelmErrCodeRate = -1108      /* code rate not in (0, 1] */
};

/* The largest transport block, in bits. */
#define ZELM_NR_MAX_TB_BITS 2147483647u

/* The segmentation of a transport block of A bits. */
typedef struct zelmNrSegmentation {
    uint32_t A;         /* transport block bits a0 .. a(A-1) */
    uint32_t L;         /* TB CRC bits: 24 (gCRC24A) when A > 3824, else 16 (gCRC16) */
    uint32_t B;         /* A + L: the block b, a followed by its CRC p0 .. p(L-1) */
    int32_t baseGraph;  /* LDPC base graph: 1 or 2 */
    uint32_t C;         /* code blocks */
    uint32_t Lcb;       /* L': CRC24B bits per code block, 24 when C > 1, else 0 */
    uint32_t Kprime;    /* K' = B' / C: bits of b and CRC24B per code block */
    uint32_t K;         /* bits per code block with filler: 22 Zc (base graph 1), 10 Zc (2) */
    uint32_t Zc;        /* lifting size: the least of Table 5.3.2-1 with Kb Zc >= K' */
    uint32_t F;         /* filler bits per code block, K - K', after its CRC */
} zelmNrSegmentation;

/* The whole check of a joined transport block (zelmNrDesegment). */
typedef struct zelmNrVerdict {
    uint64_t tbSyndrome;   /* received TB CRC field XOR the CRC of the joined a; 0: it passed */
    uint32_t failedBlocks; /* code blocks whose syndrome is not 0 */
    uint32_t passed;       /* 1: every CRC passed, else 0 */
} zelmNrVerdict;

/* The segmentation of A bits coded at rate rateNum / rateDen (the tables'
 * R x 1024 as rateNum with rateDen 1024, or 0.5 as 1 / 2): base graph 2
 * when A <= 292, or A <= 3824 and R <= 0.67, or R <= 0.25, else 1; R is
 * compared exactly.  Checks: seg null -> zelErrNullPointer; A not in
 * 1..ZELM_NR_MAX_TB_BITS -> zelErrLength; rateDen 0, rateNum 0 or above
 * rateDen -> zelmErrCodeRate; no segmentation -> zelmErrSegmentation. */
ZELM_API zelResult zelmNrSegmentationOf(uint32_t A, uint32_t rateNum, uint32_t rateDen, zelmNrSegmentation *seg);

/* zelOk when seg is what zelmNrSegmentationOf gives for its A and base
 * graph, else zelmErrSegmentation; seg null -> zelErrNullPointer. */
ZELM_API zelResult zelmNrCheckSegmentation(const zelmNrSegmentation *seg);

/* b = a0 .. a(A-1) followed by their TB CRC (gCRC24A when A > 3824, else
 * gCRC16) p0 .. p(L-1), p0 its most significant bit: ceil((A + L) / 8)
 * bytes of b written, and the CRC into *crc.  b may be a itself.  Checks:
 * a, b or crc null -> zelErrNullPointer; A not in 1..ZELM_NR_MAX_TB_BITS,
 * aLen below ceil(A / 8) or bLen below ceil((A + L) / 8) -> zelErrLength. */
ZELM_API zelResult zelmNrAttachTbCrc(const uint8_t *a, size_t aLen, uint32_t A, uint8_t *b, size_t bLen,
                                     uint64_t *crc);

/* The C code blocks of a0 .. a(A-1): row r, at blocks + r * rowBytes, gets
 * K bits: bits r (K' - L') .. (r + 1) (K' - L') - 1 of b, then (C > 1)
 * their CRC24B, then F filler bits written as zeros; ceil(K / 8) bytes of
 * each row are written.  Checks: seg, a or blocks null -> zelErrNullPointer;
 * seg not made by zelmNrSegmentationOf -> zelmErrSegmentation; aLen below
 * ceil(A / 8), rowBytes below ceil(K / 8) or blocksLen below C * rowBytes
 * -> zelErrLength. */
ZELM_API zelResult zelmNrSegment(const zelmNrSegmentation *seg, const uint8_t *a, size_t aLen, uint8_t *blocks,
                                 size_t blocksLen, size_t rowBytes);

/* The receive side: the first K' bits of each row (a row may end there or
 * carry the filler, which is not read) joined into a0 .. a(A-1) (ceil(A / 8)
 * bytes of a written, whatever the checks find), and every CRC checked.
 * syndromes[r] is code block r's received CRC field XOR the CRC of the bits
 * before it, 0 when it passed: its CRC24B when C > 1; when C = 1 the only
 * block's check is the TB CRC, so syndromes[0] = verdict->tbSyndrome.
 * Checks: any pointer null -> zelErrNullPointer; seg not made by
 * zelmNrSegmentationOf -> zelmErrSegmentation; rowBytes below
 * ceil(K' / 8), blocksLen below C * rowBytes, aLen below ceil(A / 8) or
 * syndromeCount below C -> zelErrLength. */
ZELM_API zelResult zelmNrDesegment(const zelmNrSegmentation *seg, const uint8_t *blocks, size_t blocksLen,
                                   size_t rowBytes, uint8_t *a, size_t aLen, uint64_t *syndromes,
                                   size_t syndromeCount, zelmNrVerdict *verdict);

#ifdef __cplusplus
}
#endif

#endif /* ZELMODEL_H */
