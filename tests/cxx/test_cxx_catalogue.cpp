// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The catalogue: its published check and residue values at compile time,
// every model through every call at run time (the library's bound form and
// a copy bound per call), names and aliases, and the fixed CRCs' ties to
// the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "cxx_test_util.h"
#include "model_reference.h"
#include "test_util.h"
#include "zeley8.hpp"

namespace {

constexpr uint8_t digits[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

constexpr bool check_and_residue_hold(const zel::Model &m)
{
    return mref::crc(m, digits, 9) == m.check && mref::residue(m, digits, 9) == m.residue;
}

static_assert(std::ranges::all_of(zel::models(), check_and_residue_hold),
              "a catalogue entry's check or residue differs from the value computed from its parameters");
static_assert(zel::find_model("crc-32c")->name == "CRC-32/ISCSI");
static_assert(zel::find_model("no such CRC") == nullptr);

std::string name_of(const zel::Model &m)
{
    return std::string(m.name);
}

// A model of models() takes the library's bound form; its copy, not an
// element of models(), is bound on every call.
TEST(CxxCatalogue, EveryModelGivesItsCheckAndResidueThroughEveryCall)
{
    for (const zel::Model &m : zel::models()) {
        const zel::Model copy = m;
        for (const zel::Model *each : {&m, &copy}) {
            const std::string what = name_of(m) + (each == &m ? "" : " (copy)");
            EXPECT_EQ(zel::crc(*each, digits), m.check) << what;
            EXPECT_EQ(zel::crc(*each, std::as_bytes(std::span(digits))), m.check) << what;
            EXPECT_EQ(zel::crc(*each, std::string_view("123456789")), m.check) << what;
            EXPECT_EQ(zel::residue(*each), m.residue) << what;
            zel::Crc running(*each);
            running.update(std::span(digits, 4)).update(std::string_view("")).update(std::span(digits + 4, 5));
            EXPECT_EQ(running.value(), m.check) << what;
            EXPECT_EQ(running.model().name, m.name);
            if (!m.refin) {
                EXPECT_EQ(zel::crc_bits(*each, digits, 72), m.check) << what;
            }
        }
    }
}

// The published check and residue, derived again from the six parameters.
TEST(CxxCatalogue, MadeModelsDeriveThePublishedCheckAndResidue)
{
    for (const zel::Model &m : zel::models()) {
        const zel::Model made = zel::make_model(m.name, m.width, m.poly, m.init, m.refin, m.refout, m.xorout);
        EXPECT_EQ(made.check, m.check) << name_of(m);
        EXPECT_EQ(made.residue, m.residue) << name_of(m);
    }
    expect_error([] { (void)zel::make_model("wide", 65, 1, 0, false, false, 0); }, zelmErrWidth, "width 65");
    expect_error([] { (void)zel::make_model("none", 0, 0, 0, false, false, 0); }, zelmErrWidth, "width 0");
    expect_error([] { (void)zel::make_model("init too wide", 8, 0x07, 0x100, false, false, 0); }, zelmErrParameter,
                 "init of 9 bits");
}

TEST(CxxCatalogue, TheModelsOfThePublicCatalogueAndTheir3gppNames)
{
    struct Row {
        const char *name;
        int width;
        uint64_t poly, init, check;
    };
    // Spot values: the first and last lines of the catalogue's file, the CRCs
    // of TS 38.212 section 5.1 and the names readers look for.
    const Row rows[] = {
        {"CRC-3/GSM", 3, 0x3, 0x0, 0x4},
        {"CRC-32/XFER", 32, 0xAF, 0, 0xBD0BE338},
        {"CRC-32", 32, 0x04C11DB7, 0xFFFFFFFF, 0xCBF43926},
        {"crc-32c", 32, 0x1EDC6F41, 0xFFFFFFFF, 0xE3069283},
        {"MODBUS", 16, 0x8005, 0xFFFF, 0x4B37},
        {"xmodem", 16, 0x1021, 0, 0x31C3},
        {"gCRC24A", 24, 0x864CFB, 0, 0xCDE703},
        {"GCRC24B", 24, 0x800063, 0, 0x23EF52},
        {"gCRC24C", 24, 0xB2B117, 0, 0xF48279},
        {"gCRC16", 16, 0x1021, 0, 0x31C3},
        {"gCRC11", 11, 0x621, 0, 0x5CA},
        {"gCRC6", 6, 0x21, 0, 0x15},
        {"CRC-12/3GPP", 12, 0x80F, 0, 0xDAF},
        {"CRC-40/GSM", 40, 0x0004820009, 0, 0xD4164FC646},
        {"CRC-64/XZ", 64, 0x42F0E1EBA9EA3693, 0xFFFFFFFFFFFFFFFF, 0x995DC9BBDF1939FA},
        {"crc-64/go-iso", 64, 0x1B, 0xFFFFFFFFFFFFFFFF, 0xB90956C775A41001},
    };
    for (const Row &r : rows) {
        const zel::Model *m = zel::find_model(r.name);
        ASSERT_NE(m, nullptr) << r.name;
        EXPECT_EQ(m->width, r.width) << r.name;
        EXPECT_EQ(m->poly, r.poly) << r.name;
        EXPECT_EQ(m->init, r.init) << r.name;
        EXPECT_EQ(m->check, r.check) << r.name;
    }
    EXPECT_EQ(&zel::model("crc-32"), zel::find_model("CRC-32/ISO-HDLC"));
    expect_error([] { (void)zel::model("CRC-32/ISO-HDLC "); }, zelmErrName, "trailing blank");
    try {
        (void)zel::model("typo");
    } catch (const zel::Error &e) {
        EXPECT_NE(std::string(e.what()).find("\"typo\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(zel::find_model("CRC-32/ISO-HDLC "), nullptr);
    EXPECT_EQ(zel::find_model(""), nullptr);
    EXPECT_EQ(zel::find_model("CRC-24/LTE-C"), nullptr);
}

TEST(CxxCatalogue, NamesAreUniqueAndAliasesNameModels)
{
    std::set<std::string> names;
    auto upper = [](std::string_view s) {
        std::string u(s);
        std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return u;
    };
    for (const zel::Model &m : zel::models()) {
        EXPECT_TRUE(names.insert(upper(m.name)).second) << m.name;
        EXPECT_EQ(zel::find_model(upper(m.name)), &m);
    }
    for (const zel::Alias &a : zel::aliases()) {
        EXPECT_TRUE(names.insert(upper(a.name)).second) << a.name;
        const zel::Model *m = zel::find_model(a.name);
        ASSERT_NE(m, nullptr) << a.name;
        EXPECT_EQ(m->name, a.model);
    }
}

// A codeword of every model sent as whole bytes is intact, and any one bit
// flipped is seen; models not sent so are refused.
TEST(CxxCatalogue, CodewordsOfEveryModel)
{
    std::mt19937_64 rng(66);
    const std::vector<uint8_t> msg = random_bytes(rng, 37);
    for (const zel::Model &m : zel::models()) {
        if (m.width % 8 != 0 || m.refin != m.refout) {
            expect_error([&] { (void)zel::append_crc(m, msg); }, zelmErrParameter, name_of(m));
            continue;
        }
        std::vector<uint8_t> codeword = zel::append_crc(m, msg);
        ASSERT_EQ(codeword.size(), msg.size() + static_cast<size_t>(m.width / 8)) << name_of(m);
        EXPECT_TRUE(zel::check_codeword(m, codeword)) << name_of(m);
        EXPECT_TRUE(zel::check_codeword(m, zel::append_crc(m, std::span<const uint8_t>()))) << name_of(m);
        for (int trial = 0; trial < 8; trial++) {
            const size_t bit = rng() % (8 * codeword.size());
            codeword[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            EXPECT_FALSE(zel::check_codeword(m, codeword)) << name_of(m) << " bit " << bit;
            codeword[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        }
    }
    // The field's order: CRC-32 least significant byte first, CRC-16/XMODEM most.
    const std::vector<uint8_t> digits_codeword = zel::append_crc(catalogue("CRC-32"), digits);
    EXPECT_EQ(std::vector<uint8_t>(digits_codeword.end() - 4, digits_codeword.end()),
              (std::vector<uint8_t>{0x26, 0x39, 0xF4, 0xCB}));
    const std::vector<uint8_t> xmodem = zel::append_crc(catalogue("CRC-16/XMODEM"), digits);
    EXPECT_EQ(std::vector<uint8_t>(xmodem.end() - 2, xmodem.end()), (std::vector<uint8_t>{0x31, 0xC3}));
}

// The DCI model is gCRC24C over 24 ones followed by the message.
TEST(CxxCatalogue, DciModelIsTheCrcAfter24Ones)
{
    const zel::Model *dci = zel::find_model("CRC-24/NR-DCI");
    const zel::Model *c = zel::find_model("gCRC24C");
    ASSERT_TRUE(dci && c);
    EXPECT_EQ(dci->poly, c->poly);
    const uint8_t ones[3] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(dci->init, mref::crc(*c, ones, 3));
    EXPECT_NE(dci->init, 0xFFFFFFu);
}

// Each fixed CRC, through the general entry, gives its catalogue model's check value.
TEST(CxxCatalogue, FixedCrcsGiveTheirModelsCheck)
{
    struct Row {
        const zel::FixedCrc &fixed;
        const char *model;
    };
    for (const Row &r : {Row{zel::crc24a, "CRC-24/LTE-A"}, Row{zel::crc24b, "CRC-24/LTE-B"},
                         Row{zel::crc24c, "CRC-24/NR-C"}}) {
        const zel::Model &m = catalogue(r.model);
        EXPECT_EQ(r.fixed.width(), m.width) << r.model;
        EXPECT_EQ(r.fixed(digits), m.check) << r.model;
    }
}

} // namespace
