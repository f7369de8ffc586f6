// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "self_check.h"

#include <cstdio>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crc.h"
#include "output.h"
#include "presets.h"

namespace zelcrc {
namespace {

// Runs the library over check_message for each preset and prints how the results compare with the
// preset's check value. list_presets computes each value once, through crc_of. check_presets tries
// several routes: the helpers return an Attempt, a CheckRow judges it into a Cell, and the row is
// printed under the header. Engines supplies the engine names and the statuses to expect. Cells
// are matched to headings by position alone, so the add functions must fill them in the header's
// order. Both reports run to the end before giving their exit code.
std::span<const uint8_t> check_bytes()
{
    return {reinterpret_cast<const uint8_t *>(check_message.data()), check_message.size()};
}

CrcAlgorithm algorithm_of(const Preset &preset)
{
    return CrcAlgorithm(std::string(preset.name), preset.poly, preset.init);
}

// The digits follow the degree of `poly`, so the polynomial has to be the one the CRC belongs to.
std::string hex_crc(uint32_t crc, uint64_t poly)
{
    return format_crc(crc, poly_degree(poly), OutputFormat::hex);
}

// The fixed CRC computing this preset, if there is one: same polynomial and
// initial value 0.
const FixedCrc *fixed_crc_of(const Preset &preset)
{
    // The fixed functions are called without an initial value, so a preset that starts from
    // anything but 0 has no counterpart among them.
    if (preset.init != 0)
        return nullptr;
    for (const FixedCrc &fixed : fixed_crcs())
        if (fixed.poly == preset.poly)
            return &fixed;
    return nullptr;
}

// One way into the library, tried on one preset.
struct Attempt {
    // Below zero is treated as an error; a warning can be the expected outcome, as
    // status_without_record shows.
    zelResult status;
    uint32_t crc;
};

// What one column of the --check table shows for one preset.
struct Cell {
    std::string text; // "OK built-in", "OK", "FAIL 0x1234", "-"
    bool failed = false;
};

Attempt general_call(std::span<const uint8_t> message, uint64_t poly, const CrcOptPoly *record,
                     uint32_t init)
{
    // `record` may be null, which asks the library to work without one. The CRC starts at 0, so it
    // is defined even if the call writes nothing.
    Attempt attempt{0, 0};
    attempt.status = zelsCRC_8u(message.data(), static_cast<int32_t>(message.size()), poly, record,
                                init, &attempt.crc);
    return attempt;
}

// The message in two calls, the CRC of the first piece being the initial
// value of the second, as zelcrc reads large inputs.
Attempt two_piece_call(const Preset &preset, const CrcOptPoly *record)
{
    const std::span<const uint8_t> message = check_bytes();
    // Needs a message of at least 4 bytes. The first CRC can be passed on as it is because the
    // library applies no final XOR or reflection to it.
    const Attempt first = general_call(message.first(4), preset.poly, record, preset.init);
    // An error here is returned in place of the second call, so the cell shows its name and not a
    // wrong CRC.
    if (first.status < 0)
        return first;
    return general_call(message.subspan(4), preset.poly, record, first.crc);
}

Attempt fixed_bytes_call(const FixedCrc &fixed)
{
    Attempt attempt{0, 0};
    const std::span<const uint8_t> message = check_bytes();
    attempt.status = fixed.bytes(message.data(), static_cast<int32_t>(message.size()), &attempt.crc);
    return attempt;
}

Attempt fixed_bits_call(const FixedCrc &fixed)
{
    Attempt attempt{0, 0};
    // The bit function counts in bits: a message of 9 bytes gives 72, starting at bit offset 0.
    const int32_t bit_length = 8 * static_cast<int32_t>(check_bytes().size());
    attempt.status = fixed_crc_of_bits(fixed, check_bytes(), 0, bit_length, &attempt.crc);
    return attempt;
}

// The engines zelsCRC_8u picks, by the rules of zeley8.h.
struct Engines {
    bool folds;

    const char *without_record(uint64_t poly) const
    {
        return folds && is_builtin_poly(poly) ? "built-in" : "bitwise";
    }
    const char *with_record(uint64_t poly) const
    {
        if (!folds)
            return "bitwise";
        // A built-in polynomial keeps its own constants even when a record is given, so "record"
        // is named just for the others.
        return is_builtin_poly(poly) ? "built-in" : "record";
    }
    zelResult status_without_record(uint64_t poly) const
    {
        // The warning is expected in one case: the library folds, but this polynomial is not built
        // in and no record was given. Where nothing folds, bitwise is the normal path and zelOk is
        // expected.
        return folds && !is_builtin_poly(poly) ? zelWarnBitwiseFallback : zelOk;
    }
};

// One preset's row of the --check table, filled column by column.
class CheckRow {
public:
    // Keeps references to both arguments, so they must outlive the row.
    CheckRow(const Preset &preset, std::set<std::string> &engines_run)
        : preset_(preset), engines_run_(engines_run)
    {
    }

    // A column whose cell names the engine that ran.
    void add_engine_cell(const Attempt &attempt, zelResult expected_status, const char *engine)
    {
        // `engine` is the caller's expectation and is recorded whether or not the cell passes.
        cells_.push_back(judge(attempt, expected_status, std::string("OK ") + engine));
        engines_run_.insert(engine);
    }
    // A column that is its own engine.
    void add_cell(const Attempt &attempt, const char *engine)
    {
        cells_.push_back(judge(attempt, zelOk, "OK"));
        engines_run_.insert(engine);
    }
    void add_failure(zelResult status)
    {
        // For a step that failed before there was an Attempt to judge; no engine is recorded, as
        // none ran.
        cells_.push_back({std::string("FAIL ") + result_name(status), true});
    }
    // `failed` stays false, so a "-" is not counted among the failures.
    void add_not_applicable() { cells_.push_back({"-"}); }

    const std::vector<Cell> &cells() const { return cells_; }

private:
    Cell judge(const Attempt &attempt, zelResult expected_status, std::string ok_text) const
    {
        // The status comes first and must match exactly: a right CRC with an unexpected warning
        // still fails, and the cell then shows the status name, not the CRC.
        if (attempt.status != expected_status)
            return {std::string("FAIL ") + result_name(attempt.status), true};
        if (attempt.crc != preset_.check)
            return {"FAIL " + hex_crc(attempt.crc, preset_.poly), true};
        return {std::move(ok_text), false};
    }

    const Preset &preset_;
    // Shared by the rows of one table, so the names add up over the presets.
    std::set<std::string> &engines_run_;
    std::vector<Cell> cells_;
};

// zelsCRC_8u without a record, with a generated one, and in two pieces.
void add_general_cells(CheckRow &row, const Preset &preset, const Engines &engines)
{
    row.add_engine_cell(general_call(check_bytes(), preset.poly, nullptr, preset.init),
                        engines.status_without_record(preset.poly), engines.without_record(preset.poly));
    CrcOptPoly record{};
    const zelResult generated = zelsGenCRCOptPoly_8u(preset.poly, &record);
    if (generated < 0) {
        // Two failures, one for each column that needs the record; with fewer, the fixed cells
        // would slide under the wrong headings.
        row.add_failure(generated);
        row.add_failure(generated);
        return;
    }
    const char *engine = engines.with_record(preset.poly);
    row.add_engine_cell(general_call(check_bytes(), preset.poly, &record, preset.init), zelOk, engine);
    row.add_engine_cell(two_piece_call(preset, &record), zelOk, engine);
}

// The fixed CRC's byte and bit functions, for the presets they compute.
void add_fixed_cells(CheckRow &row, const Preset &preset)
{
    const FixedCrc *fixed = fixed_crc_of(preset);
    if (fixed == nullptr) {
        // Fills both fixed columns, so that the row still has its five cells.
        row.add_not_applicable();
        row.add_not_applicable();
        return;
    }
    row.add_cell(fixed_bytes_call(*fixed), "fixed bytes");
    row.add_cell(fixed_bits_call(*fixed), "fixed bits");
}

void print_check_header(bool folds)
{
    if (folds)
        std::puts("carry-less multiplication: yes; the seven built-in polynomials fold with the\n"
                  "library's constants (a record given is not used), any other with the caller's\n"
                  "record, or bitwise without one");
    else
        std::puts("carry-less multiplication: no; every zelsCRC_8u call runs bitwise");
    // The widths here match those in check_presets; change them together or the columns no longer
    // line up.
    std::printf("%-20s %-12s %-16s %-16s %-16s %-16s %s\n", "preset", "check", "no record", "with record",
                "in two pieces", "fixed bytes", "fixed bits");
}

std::string joined(const std::set<std::string> &names)
{
    std::string text;
    // The set is ordered and holds no duplicates, so the names come out sorted, each once.
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

ExitCode list_presets()
{
    bool all_match = true;
    std::printf("%-20s %-8s %-13s %-6s %-12s %s\n", "preset", "alias", "polynomial", "degree", "init",
                "check");
    for (const Preset &preset : presets()) {
        const uint32_t check = crc_of(algorithm_of(preset), check_bytes());
        const std::string alias = preset.alias.empty() ? "-" : std::string(preset.alias);
        // Copied to a std::string because %s needs a terminating null, which a string_view does
        // not promise.
        const std::string name(preset.name);
        std::printf("%-20s %-8s %-13s %-6d %-12s %s", name.c_str(), alias.c_str(),
                    format_hex(preset.poly).c_str(), poly_degree(preset.poly),
                    hex_crc(preset.init, preset.poly).c_str(), hex_crc(check, preset.poly).c_str());
        // A mismatch is noted on its line and the loop goes on, so one run shows them all.
        if (check != preset.check) {
            std::printf("  MISMATCH, expected %s", hex_crc(preset.check, preset.poly).c_str());
            all_match = false;
        }
        std::putchar('\n');
    }
    return all_match ? exit_ok : exit_check_failed;
}

ExitCode check_presets()
{
    // Asked once, so the header and the expected statuses rest on the same answer.
    const Engines engines{library_folds()};
    print_check_header(engines.folds);
    std::set<std::string> engines_run;
    int failures = 0;
    for (const Preset &preset : presets()) {
        CheckRow row(preset, engines_run);
        // The general cells go in before the fixed ones, as in the header.
        add_general_cells(row, preset, engines);
        add_fixed_cells(row, preset);
        const std::vector<Cell> &cells = row.cells();
        const std::string name(preset.name);
        std::printf("%-20s %-12s", name.c_str(), hex_crc(preset.check, preset.poly).c_str());
        for (size_t i = 0; i < cells.size(); i++) {
            // Pads the cells except the last, so that lines do not end in blanks.
            std::printf(i + 1 < cells.size() ? " %-16s" : " %s", cells[i].text.c_str());
            // Counts cells, not presets: one preset can add several failures.
            failures += cells[i].failed ? 1 : 0;
        }
        std::putchar('\n');
    }
    std::printf("engines run: %s\n", joined(engines_run).c_str());
    if (failures > 0) {
        std::printf("FAIL: %d of the results above are wrong\n", failures);
        return exit_check_failed;
    }
    std::printf("OK: all %zu presets give their check value on every path\n", presets().size());
    return exit_ok;
}

} // namespace zelcrc
