// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The statuses of libzelmodel: every pointer of every function null, widths
// and parameters out of range, models zelmBind did not make or that were
// damaged since, bit strings on a model with refin, unknown names and
// indices out of range.  Every call that fails must leave its outputs as
// they were: they start filled with a pattern, compared byte for byte.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "model/bound.h"
#include "model_test_util.h"

namespace {

using namespace model_test;

// Everything a call may write, filled with a pattern before it.
struct Outputs {
    zelmModel model;
    zelmParams params;
    zelmState state;
    zelmEntry entry;
    uint64_t crc[4];
    uint64_t residue;
    int32_t path;
    const char *name;
    size_t index;
    const zelmModel *catalogue_model;

    // The fill covers the whole object, padding included, so that two fresh objects are equal byte
    // for byte and memcmp can compare them. The pointer members hold the pattern too and must not
    // be followed before a call has set them.
    Outputs() { std::memset(static_cast<void *>(this), 0x5A, sizeof *this); }
    // Compares with a newly filled object rather than with one field, so a write into a member the
    // call was never given shows as well. A write that happens to store the pattern itself goes
    // unseen. Inside this struct the name hides the 64-bit constant of the same name.
    bool untouched() const
    {
        const Outputs fresh;
        return std::memcmp(static_cast<const void *>(this), static_cast<const void *>(&fresh), sizeof *this) == 0;
    }
};

// Sixteen bytes cover every read made here: the longest bit string, 77 bits, needs 9 whole bytes
// and 5 bits of a tenth.
const uint8_t message[16] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g'};

// A call of one function on a model, writing into `out` (the state it
// reads starts as the pattern too).
struct ModelCall {
    const char *function;
    std::function<zelResult(const zelmModel *, Outputs &)> call;
};

// Each entry passes valid pointers and lengths, so the model is the one thing that can decide the
// status. zelmUpdate_8u and zelmFinish get a state that holds only the pattern and was never
// started; the test looks at their status, not at the value they compute.
const ModelCall model_calls[] = {
    {"zelmParamsOf", [](const zelmModel *m, Outputs &o) { return zelmParamsOf(m, &o.params); }},
    {"zelmCRC_8u", [](const zelmModel *m, Outputs &o) { return zelmCRC_8u(m, message, 16, &o.crc[0]); }},
    {"zelmStart", [](const zelmModel *m, Outputs &o) { return zelmStart(m, &o.state); }},
    {"zelmUpdate_8u", [](const zelmModel *m, Outputs &o) { return zelmUpdate_8u(m, &o.state, message, 16); }},
    {"zelmFinish", [](const zelmModel *m, Outputs &o) { return zelmFinish(m, &o.state, &o.crc[0]); }},
    {"zelmCRCMany_8u",
     [](const zelmModel *m, Outputs &o) {
         // The second message is bytes 3 to 7 of the first. The two results go to crc[0] and
         // crc[1], within the four that Outputs holds.
         const uint8_t *src[2] = {message, message + 3};
         const size_t len[2] = {16, 5};
         return zelmCRCMany_8u(m, src, len, 2, o.crc);
     }},
    {"zelmCombine", [](const zelmModel *m, Outputs &o) { return zelmCombine(m, 0, 0, 100, &o.crc[0]); }},
    {"zelmCRC_1u", [](const zelmModel *m, Outputs &o) { return zelmCRC_1u(m, message, 77, &o.crc[0]); }},
    {"zelmCheck", [](const zelmModel *m, Outputs &o) { return zelmCheck(m, &o.crc[0], &o.residue); }},
    {"zelmPath", [](const zelmModel *m, Outputs &o) { return zelmPath(m, &o.path, &o.name); }},
};

// refin must stay false here: zelmCRC_1u is among the calls that have to succeed on this model,
// and with refin it returns zelmErrReflected instead.
zelmModel bound_crc16()
{
    return bind({16, 0x1021, 0xFFFF, false, false, 0});
}

// Models zelmBind did not make, or made and then damaged.
std::vector<std::pair<std::string, zelmModel>> foreign_models()
{
    using zel::model::Bound;
    std::vector<std::pair<std::string, zelmModel>> models;
    zelmModel zeros;
    std::memset(&zeros, 0, sizeof zeros);
    models.emplace_back("all zeros", zeros);
    // A fixed seed gives the same noise on every run, so a failure named "random bytes 2" can be
    // repeated.
    std::mt19937_64 rng(1103);
    for (int i = 0; i < 4; i++) {
        zelmModel noise;
        for (uint64_t &word : noise.opaque)
            word = rng();
        models.emplace_back("random bytes " + std::to_string(i), noise);
    }
    const zelmModel good = bound_crc16();
    // Two copies per tag byte, one with its lowest bit flipped and one with its highest, so a
    // comparison that skips part of the tag is noticed.
    for (size_t byte = 0; byte < sizeof(Bound::tag); byte++) {
        for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
            // Starts from the good model each time, which leaves exactly one wrong bit in each
            // copy.
            zelmModel damaged = good;
            // Reaches the tag through the internal layout: the offset is taken in Bound but
            // applied to the public zelmModel, so this holds only while a Bound lies at the very
            // start of the model's storage.
            reinterpret_cast<uint8_t *>(&damaged)[offsetof(Bound, tag) + byte] ^= flip;
            models.emplace_back("tag byte " + std::to_string(byte) + " ^ " + std::to_string(flip), damaged);
        }
    }
    return models;
}

// Each call succeeds on a bound model (so that its failures below come of
// the model alone) and fails with zelmErrModel on every foreign one,
// writing nothing.
TEST(ModelErrors, ForeignAndDamagedModelsAreRefused)
{
    const zelmModel good = bound_crc16();
    const auto foreign = foreign_models();
    for (const ModelCall &c : model_calls) {
        Outputs on_good;
        EXPECT_EQ(c.call(&good, on_good), zelOk) << c.function;
        for (const auto &[what, model] : foreign) {
            // New for each model, so that a write is blamed on the call that made it.
            Outputs out;
            EXPECT_EQ(c.call(&model, out), zelmErrModel) << c.function << " on " << what;
            EXPECT_TRUE(out.untouched()) << c.function << " on " << what << " wrote";
        }
    }
}

// One call with a null pointer, the others valid.
struct NullCall {
    const char *what;
    // Takes the model by reference because the test supplies it; an entry whose null pointer is
    // the model itself ignores this argument and passes nullptr.
    std::function<zelResult(const zelmModel &, Outputs &)> call;
};

// Each entry names the function and the argument that is null. The entry with SIZE_MAX shows that
// the pointer is checked before the length is used, and the one marked "empty" that a null output
// is refused even for a message of no bytes, unlike a null source.
const NullCall null_calls[] = {
    {"zelmParamsOf model", [](const zelmModel &, Outputs &o) { return zelmParamsOf(nullptr, &o.params); }},
    {"zelmParamsOf params", [](const zelmModel &m, Outputs &) { return zelmParamsOf(&m, nullptr); }},
    {"zelmCRC_8u model", [](const zelmModel &, Outputs &o) { return zelmCRC_8u(nullptr, message, 9, &o.crc[0]); }},
    {"zelmCRC_8u src", [](const zelmModel &m, Outputs &o) { return zelmCRC_8u(&m, nullptr, 1, &o.crc[0]); }},
    {"zelmCRC_8u src, huge len",
     [](const zelmModel &m, Outputs &o) { return zelmCRC_8u(&m, nullptr, SIZE_MAX, &o.crc[0]); }},
    {"zelmCRC_8u crc", [](const zelmModel &m, Outputs &) { return zelmCRC_8u(&m, message, 9, nullptr); }},
    {"zelmCRC_8u crc, empty", [](const zelmModel &m, Outputs &) { return zelmCRC_8u(&m, message, 0, nullptr); }},
    {"zelmStart model", [](const zelmModel &, Outputs &o) { return zelmStart(nullptr, &o.state); }},
    {"zelmStart state", [](const zelmModel &m, Outputs &) { return zelmStart(&m, nullptr); }},
    {"zelmUpdate_8u model",
     [](const zelmModel &, Outputs &o) { return zelmUpdate_8u(nullptr, &o.state, message, 9); }},
    {"zelmUpdate_8u state", [](const zelmModel &m, Outputs &) { return zelmUpdate_8u(&m, nullptr, message, 9); }},
    {"zelmUpdate_8u src", [](const zelmModel &m, Outputs &o) { return zelmUpdate_8u(&m, &o.state, nullptr, 9); }},
    {"zelmFinish model", [](const zelmModel &, Outputs &o) { return zelmFinish(nullptr, &o.state, &o.crc[0]); }},
    {"zelmFinish state", [](const zelmModel &m, Outputs &o) { return zelmFinish(&m, nullptr, &o.crc[0]); }},
    {"zelmFinish crc", [](const zelmModel &m, Outputs &o) { return zelmFinish(&m, &o.state, nullptr); }},
    {"zelmCRCMany_8u model",
     [](const zelmModel &, Outputs &o) {
         const uint8_t *src[1] = {message};
         const size_t len[1] = {9};
         return zelmCRCMany_8u(nullptr, src, len, 1, o.crc);
     }},
    {"zelmCRCMany_8u src",
     [](const zelmModel &m, Outputs &o) {
         const size_t len[1] = {9};
         return zelmCRCMany_8u(&m, nullptr, len, 1, o.crc);
     }},
    {"zelmCRCMany_8u len",
     [](const zelmModel &m, Outputs &o) {
         const uint8_t *src[1] = {message};
         return zelmCRCMany_8u(&m, src, nullptr, 1, o.crc);
     }},
    {"zelmCRCMany_8u crc",
     [](const zelmModel &m, Outputs &) {
         const uint8_t *src[1] = {message};
         const size_t len[1] = {9};
         return zelmCRCMany_8u(&m, src, len, 1, nullptr);
     }},
    {"zelmCRCMany_8u the last src of four",  // the first three valid, none of them computed
     [](const zelmModel &m, Outputs &o) {
         // src[2] is null with length 0, which is allowed; src[3] is null with length 1, which is
         // the error. The whole list therefore has to be checked before the first CRC is stored,
         // or crc[0] would no longer hold the pattern.
         const uint8_t *src[4] = {message, message, nullptr, nullptr};
         const size_t len[4] = {9, 0, 0, 1};
         return zelmCRCMany_8u(&m, src, len, 4, o.crc);
     }},
    {"zelmCombine model", [](const zelmModel &, Outputs &o) { return zelmCombine(nullptr, 1, 2, 3, &o.crc[0]); }},
    {"zelmCombine crc", [](const zelmModel &m, Outputs &) { return zelmCombine(&m, 1, 2, 3, nullptr); }},
    {"zelmCRC_1u model", [](const zelmModel &, Outputs &o) { return zelmCRC_1u(nullptr, message, 9, &o.crc[0]); }},
    {"zelmCRC_1u src", [](const zelmModel &m, Outputs &o) { return zelmCRC_1u(&m, nullptr, 1, &o.crc[0]); }},
    {"zelmCRC_1u crc", [](const zelmModel &m, Outputs &) { return zelmCRC_1u(&m, message, 9, nullptr); }},
    {"zelmCheck model", [](const zelmModel &, Outputs &o) { return zelmCheck(nullptr, &o.crc[0], &o.residue); }},
    {"zelmCheck check", [](const zelmModel &m, Outputs &o) { return zelmCheck(&m, nullptr, &o.residue); }},
    {"zelmCheck residue", [](const zelmModel &m, Outputs &o) { return zelmCheck(&m, &o.crc[0], nullptr); }},
    {"zelmPath model", [](const zelmModel &, Outputs &o) { return zelmPath(nullptr, &o.path, &o.name); }},
    {"zelmPath path", [](const zelmModel &m, Outputs &o) { return zelmPath(&m, nullptr, &o.name); }},
    {"zelmPath name", [](const zelmModel &m, Outputs &o) { return zelmPath(&m, &o.path, nullptr); }},
    {"zelmBind params", [](const zelmModel &, Outputs &o) { return zelmBind(nullptr, &o.model); }},
    {"zelmBind model",
     [](const zelmModel &, Outputs &) {
         // Valid parameters, so the null model is the only reason to fail.
         const zelmParams p = params_of({8, 7, 0, false, false, 0});
         return zelmBind(&p, nullptr);
     }},
    {"zelmCatalogueEntry entry", [](const zelmModel &, Outputs &) { return zelmCatalogueEntry(0, nullptr); }},
    {"zelmFindModel name", [](const zelmModel &, Outputs &o) { return zelmFindModel(nullptr, 6, &o.index); }},
    {"zelmFindModel index", [](const zelmModel &, Outputs &) { return zelmFindModel("CRC-32", 6, nullptr); }},
    {"zelmCatalogueModel model", [](const zelmModel &, Outputs &) { return zelmCatalogueModel(0, nullptr); }},
};

// A null pointer is zelErrNullPointer before anything else is looked at: a
// foreign model or a bad index next to it does not change the status.
TEST(ModelErrors, NullPointersAreRefusedFirst)
{
    const zelmModel good = bound_crc16();
    const zelmModel zeros{};
    for (const NullCall &c : null_calls) {
        // The second round passes an all-zero model, which alone would give zelmErrModel; the null
        // pointer has to win over it. Entries that ignore the model simply run twice.
        for (const zelmModel *model : {&good, &zeros}) {
            Outputs out;
            EXPECT_EQ(c.call(*model, out), zelErrNullPointer) << c.what;
            EXPECT_TRUE(out.untouched()) << c.what << " wrote";
        }
    }
}

// Null arrays and src[i] with no bytes to read are no error.
TEST(ModelErrors, NullPointersWithNothingToReadAreAccepted)
{
    const Model m{16, 0x1021, 0xFFFF, false, false, 0};
    const zelmModel model = bind(m);
    // The 64-bit pattern cannot equal a 16-bit CRC, so a call that returns zelOk without writing
    // fails the comparison below. For the empty message the expected value is init XOR xorout,
    // 0xFFFF ^ 0 = 0xFFFF.
    uint64_t crc = untouched;
    EXPECT_EQ(zelmCRC_8u(&model, nullptr, 0, &crc), zelOk);
    EXPECT_EQ(crc, model_ref::crc(m, nullptr, 0));
    // Set back to the pattern, since the result of the call above is the value expected here too
    // and would hide a missing write.
    crc = untouched;
    EXPECT_EQ(zelmCRC_1u(&model, nullptr, 0, &crc), zelOk);
    EXPECT_EQ(crc, model_ref::crc(m, nullptr, 0));
    zelmState state;
    // Asserted rather than expected, because the steps after it use the state that this call
    // fills.
    ASSERT_EQ(zelmStart(&model, &state), zelOk);
    EXPECT_EQ(zelmUpdate_8u(&model, &state, nullptr, 0), zelOk);
    EXPECT_EQ(finish(model, state), ok(model_ref::crc(m, nullptr, 0)));
    // With a count of 0 even the output array may be null; with a count of 1 each of these nulls
    // is an error.
    EXPECT_EQ(zelmCRCMany_8u(&model, nullptr, nullptr, 0, nullptr), zelOk);
    // An empty message with a null pointer sits before a real one, to show that it gets its own
    // CRC and does not shift or stop the rest.
    const uint8_t *src[2] = {nullptr, message};
    const size_t len[2] = {0, 9};
    uint64_t crcs[2] = {untouched, untouched};
    EXPECT_EQ(zelmCRCMany_8u(&model, src, len, 2, crcs), zelOk);
    EXPECT_EQ(crcs[0], model_ref::crc(m, nullptr, 0));
    EXPECT_EQ(crcs[1], model_ref::crc(m, message, 9));
}

// zelmBind with a bad width or parameter writes nothing into the model.
struct BadParams {
    const char *what;
    zelmParams params;
    zelResult status;
};

// Sets refout equal to refin, so mixed reflection cannot be built with this helper. The width is
// signed and unchecked, to let the table hold negative values.
zelmParams params(int32_t width, uint64_t poly, uint64_t init = 0, uint64_t xorout = 0, bool refin = false)
{
    zelmParams p{};
    p.width = width;
    p.poly = poly;
    p.init = init;
    p.xorout = xorout;
    p.refin = refin;
    p.refout = refin;
    return p;
}

// The width entries use a poly of 0 or 1, so only the width is at fault. The parameter entries
// have a valid width and a bit set at or above it: for width 8 the largest value is 0xFF, and
// 0x107 fails because it spells out the x^8 term as bit 8.
const BadParams bad_params[] = {
    {"width 0", params(0, 0), zelmErrWidth},
    {"width 65", params(65, 1), zelmErrWidth},
    {"width -1", params(-1, 1), zelmErrWidth},
    {"width INT32_MIN", params(INT32_MIN, 1), zelmErrWidth},
    {"width INT32_MAX", params(INT32_MAX, 1), zelmErrWidth},
    {"width 65, refin", params(65, 1, 0, 0, true), zelmErrWidth},
    {"width 1, poly 2", params(1, 2), zelmErrParameter},
    {"width 1, init 2", params(1, 1, 2), zelmErrParameter},
    {"width 1, xorout 2", params(1, 1, 0, 2), zelmErrParameter},
    {"width 7, poly x^7", params(7, 0x80), zelmErrParameter},
    {"width 8, poly x^8 + ...", params(8, 0x107), zelmErrParameter},
    {"width 16, init bit 16", params(16, 0x1021, 0x1FFFF), zelmErrParameter},
    {"width 32, xorout bit 63", params(32, 0x04C11DB7, 0, uint64_t{1} << 63, true), zelmErrParameter},
    {"width 63, poly bit 63", params(63, uint64_t{1} << 63 | 3), zelmErrParameter},
    {"width 63, init all ones", params(63, 3, ~uint64_t{0}), zelmErrParameter},
};

// Only the model is handed to zelmBind, but all of Outputs is compared afterwards.
TEST(ModelErrors, BadWidthsAndParametersAreRefused)
{
    for (const BadParams &b : bad_params) {
        Outputs out;
        EXPECT_EQ(zelmBind(&b.params, &out.model), b.status) << b.what;
        EXPECT_TRUE(out.untouched()) << b.what << " wrote";
    }
    // The limits themselves are parameters.
    for (const zelmParams &p : {params(1, 1, 1, 1), params(64, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, true),
                                params(64, 0, 0, 0), params(1, 0, 0, 0, true)}) {
        // At width 64 every 64-bit value fits, so all ones must pass, and a mask made by shifting
        // by 64 would be undefined. A poly of 0 is accepted as well.
        zelmModel model;
        EXPECT_EQ(zelmBind(&p, &model), zelOk) << "width " << p.width;
    }
}

// zelmCombine of a CRC wider than the model: nothing written.
TEST(ModelErrors, CombineOfCrcsWiderThanTheModelIsRefused)
{
    // Width 64 is left out: no 64-bit CRC is too wide for it, and the shift by the width below
    // would be undefined.
    for (int width : {1, 8, 17, 32, 63}) {
        const zelmModel model = bind({width, 1, 0, false, false, 0});
        // For width 8, above is 0x100, the smallest value that does not fit, and mask is 0xFF, the
        // largest that does. The pairs put a bad value in the first CRC or in the second, never in
        // both, so each argument has to be checked on its own.
        const uint64_t above = uint64_t{1} << width, mask = model_ref::mask(width);
        for (const auto &[a, b] : {std::pair{above, uint64_t{0}}, std::pair{uint64_t{0}, above},
                                   std::pair{~uint64_t{0}, mask}, std::pair{mask, ~uint64_t{0}}}) {
            Outputs out;
            EXPECT_EQ(zelmCombine(&model, a, b, 10, &out.crc[0]), zelmErrParameter) << "width " << width;
            EXPECT_TRUE(out.untouched());
        }
        uint64_t crc = untouched;
        // The largest CRCs that fit are accepted, which places the limit exactly at the width.
        EXPECT_EQ(zelmCombine(&model, mask, mask, 10, &crc), zelOk) << "width " << width;
    }
}

// Bit strings need refin = 0; refout alone is fine.
TEST(ModelErrors, BitStringsOnAModelWithRefinAreRefused)
{
    for (int width : {1, 8, 32, 64}) {
        for (bool refout : {false, true}) {
            const zelmModel model = bind({width, 1, 0, true, refout, 0});
            // The length 0 shows that the refusal comes from the model and not from the bits: even
            // an empty string is refused.
            for (uint64_t bits : {uint64_t{0}, uint64_t{5}, uint64_t{64}}) {
                Outputs out;
                EXPECT_EQ(zelmCRC_1u(&model, message, bits, &out.crc[0]), zelmErrReflected)
                    << "width " << width << " refout " << refout << " bits " << bits;
                EXPECT_TRUE(out.untouched());
            }
            // The same parameters with refin cleared, so refin alone accounts for the refusals
            // above. Only the status is checked here, not the CRC.
            const zelmModel plain = bind({width, 1, 0, false, refout, 0});
            uint64_t crc = untouched;
            EXPECT_EQ(zelmCRC_1u(&plain, message, 5, &crc), zelOk);
        }
    }
}

// A name must match as a whole, and an index must be below the catalogue's size; anything else
// leaves the outputs alone.
TEST(ModelErrors, UnknownNamesAndIndicesAreRefused)
{
    // Near misses of real names: one character short, one too many, a space before or after,
    // another punctuation mark. The byte 0xC4 is negative where char is signed, which matters to
    // code that folds case or indexes a table by character.
    const char *unknown[] = {"", "CRC", "CRC-3", "CRC-32/", "CRC-32/ISO-HDL", "CRC-32/ISO-HDLCX", " CRC-32",
                             "CRC-32 ", "CRC_32", "CRC-32/ISO\xC4HDLC"};
    for (const char *name : unknown) {
        Outputs out;
        EXPECT_EQ(zelmFindModel(name, std::strlen(name), &out.index), zelmErrName) << '"' << name << '"';
        EXPECT_TRUE(out.untouched());
    }
    Outputs out;
    EXPECT_EQ(zelmFindModel("CRC-32", 0, &out.index), zelmErrName) << "empty prefix";
    // The length 13 is 6 characters, the NUL and 6 more. A lookup that stopped at the NUL would
    // find CRC-32 and return zelOk.
    EXPECT_EQ(zelmFindModel("CRC-32\0/ISCSI", 13, &out.index), zelmErrName) << "NUL inside the name";
    // One comparison serves both calls above, as they share this object.
    EXPECT_TRUE(out.untouched());

    const size_t size = zelmCatalogueSize();
    // From the first index past the end up to the largest size_t, where an offset computed before
    // the range check could wrap round.
    for (size_t index : {size, size + 1, SIZE_MAX / 2, SIZE_MAX}) {
        Outputs o;
        EXPECT_EQ(zelmCatalogueEntry(index, &o.entry), zelmErrIndex) << index;
        EXPECT_EQ(zelmCatalogueModel(index, &o.catalogue_model), zelmErrIndex) << index;
        EXPECT_TRUE(o.untouched());
    }
    // The last valid index works, so the refusals above begin exactly at the size.
    Outputs o;
    EXPECT_EQ(zelmCatalogueEntry(size - 1, &o.entry), zelOk);
    EXPECT_EQ(zelmCatalogueModel(size - 1, &o.catalogue_model), zelOk);
}

// The statuses of zelmodel are negative, distinct, and none of zeley8.h's
// values, which are read from the header itself so that a value added there
// is held to this too.
TEST(ModelErrors, StatusesAreDistinctFromZeley8s)
{
    std::ifstream header(ZEL_ZELEY8_HEADER);
    ASSERT_TRUE(header) << ZEL_ZELEY8_HEADER;
    std::stringstream text;
    text << header.rdbuf();
    const std::string source = text.str();
    // Captures the name and its decimal value. The capital after "zel" keeps out names that start
    // with "zelm", and an enumerator without an explicit "= number" is not collected.
    const std::regex value(R"(\b(zel[A-Z]\w*)\s*=\s*(-?[0-9]+))");
    std::vector<std::pair<std::string, long>> zeley8_values;
    // The matches point into source, which is why the text is kept in a named string that outlives
    // the loop.
    for (auto it = std::sregex_iterator(source.begin(), source.end(), value); it != std::sregex_iterator(); ++it)
        zeley8_values.emplace_back((*it)[1], std::stol((*it)[2]));
    // Without this lower bound, a pattern that matched nothing would leave the comparison below
    // empty and the test would pass.
    ASSERT_GE(zeley8_values.size(), 7u) << "zelResult values found in zeley8.h";

    // This list is kept by hand: a status added to zelmodel is checked only once it is entered
    // here.
    const std::pair<const char *, zelResult> ours[] = {
        {"zelmErrWidth", zelmErrWidth},   {"zelmErrParameter", zelmErrParameter}, {"zelmErrModel", zelmErrModel},
        {"zelmErrReflected", zelmErrReflected}, {"zelmErrName", zelmErrName}, {"zelmErrIndex", zelmErrIndex},
    };
    for (size_t i = 0; i < std::size(ours); i++) {
        EXPECT_LT(ours[i].second, 0) << ours[i].first;
        // Looks only at earlier entries, so each pair is compared once, 15 pairs for the six
        // statuses.
        for (size_t j = 0; j < i; j++)
            EXPECT_NE(ours[i].second, ours[j].second) << ours[i].first << " and " << ours[j].first;
        // Widened to long to match the type std::stol returned for the header's values.
        for (const auto &[name, v] : zeley8_values)
            EXPECT_NE(long{ours[i].second}, v) << ours[i].first << " and zeley8.h's " << name;
    }
}

} // namespace
