// zelsCRC_8u: validates, asks zelcore for carry-less multiplication, and
// hands the message to exactly one engine.
//
// With the feature, the seven built-in polynomials fold without looking at
// the caller's record (0x18BB7 on its dedicated engine); any other
// polynomial folds with a matching record, or runs bit-serially with
// zelWarnBitwiseFallback when none is given.  Without the feature every
// polynomial runs bit-serially, and a record given must still match.
#include <cstring>

#include "engines.h"
#include "opt_poly.h"
#include "zelcore/zelcore.h"

namespace zel {
namespace {

// The built-in record serving `poly`, null for 0x18BB7 and for polynomials
// outside the table.
const CrcOptPoly *builtin_record(uint64_t poly)
{
    switch (poly) {
    case 0x11023: return &builtin_records[builtin_crc16];
    case 0x11021: return &builtin_records[builtin_gcrc16];
    case 0x1864CFB: return &builtin_records[builtin_crc24a];
    case 0x1800063: return &builtin_records[builtin_crc24b];
    case 0x1B2B117: return &builtin_records[builtin_crc24c];
    case 0x104C11DB7: return &builtin_records[builtin_crc32];
    default: return nullptr;
    }
}

constexpr uint64_t t10dif_poly = 0x18BB7;

bool record_matches(const CrcOptPoly *record, uint64_t poly)
{
    uint64_t recorded;
    std::memcpy(&recorded, reinterpret_cast<const uint8_t *>(record) + offsetof(CrcOptPoly, poly),
                sizeof recorded);
    return recorded == poly;
}

} // namespace
} // namespace zel

extern "C" ZEL_API zelResult zelsCRC_8u(const uint8_t *src, int32_t len, uint64_t poly,
                                        const CrcOptPoly *optPoly, uint32_t init, uint32_t *crc)
{
    using namespace zel;
    if (src == nullptr || crc == nullptr)
        return zelErrNullPointer;
    if (len < 1)
        return zelErrLength;
    const bool can_fold = ownGetFeature(ZEL_FEATURE_PCLMULQDQ) != 0;
    const int degree = poly_degree(poly);

    if (can_fold) {
        if (const CrcOptPoly *builtin = builtin_record(poly)) {
            ownCrcFold(src, init, len, degree, builtin, crc);
            return zelOk;
        }
        if (poly == t10dif_poly) {
            ownCrcFoldT10Dif(src, init, len, 16, nullptr, crc);
            return zelOk;
        }
    }
    if (!degree_admitted(degree))
        return zelErrPolyDegree;
    if (optPoly != nullptr && !record_matches(optPoly, poly))
        return zelErrPolyMismatch;
    if (can_fold && optPoly != nullptr) {
        ownCrcFold(src, init, len, degree, optPoly, crc);
        return zelOk;
    }
    ownCrcBitwise(src, len, poly, init, crc);
    return can_fold ? zelWarnBitwiseFallback : zelOk;
}
