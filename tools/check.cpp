// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// -c: lists of CRCs read back and checked, as sha256sum -c does.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute.h"
#include "output.h"

namespace zelcrc {
namespace {

struct Entry {
    Selection crc;
    Extent extent;
    uint64_t expected;
    std::string name;
};

// Exactly the CRC's number of hexadecimal digits.
std::optional<uint64_t> parse_crc(std::string_view text, const Selection &crc)
{
    if (text.size() != static_cast<size_t>((crc.width() + 3) / 4))
        return std::nullopt;
    return parse_unsigned(text, 16);
}

// "LABEL (NAME) = CRC" or "CRC  NAME" ("CRC *NAME" too), a leading \ when
// the name is escaped.  Untagged lines, and tagged lines whose label records
// no extent, take the command line's CRC and extent.
std::optional<Entry> parse_line(std::string_view line, const Options &options)
{
    const bool escaped = line.starts_with('\\');
    if (escaped)
        line.remove_prefix(1);
    const auto name_of = [&](std::string_view text) { return escaped ? unescape(text) : std::string(text); };

    const size_t open = label_end(line);
    const size_t close = line.rfind(") = ");
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
        try {
            const Label label = split_label(line.substr(0, open));
            Selection crc = select_by_label(label.crc);
            if (const auto value = parse_crc(line.substr(close + 4), crc))
                return Entry{std::move(crc), label.extent.value_or(options.extent), *value,
                             name_of(line.substr(open + 2, close - open - 2))};
        } catch (const BadValue &) {
            // not a label: perhaps an untagged line naming such a file
        }
    }
    const Selection &untagged = options.crc;
    const size_t digits = static_cast<size_t>((untagged.width() + 3) / 4);
    if (line.size() > digits + 2 && (line.substr(digits, 2) == "  " || line.substr(digits, 2) == " *"))
        if (const auto value = parse_crc(line.substr(0, digits), untagged))
            return Entry{untagged, options.extent, *value, name_of(line.substr(digits + 2))};
    return std::nullopt;
}

struct Tally {
    int improper = 0;
    int unchecked = 0; // their CRC does not take the extent
    int unreadable = 0;
    int mismatched = 0;
};

// As sha256sum -c: a name is escaped here only when it holds a newline.
void print_outcome(const std::string &name, const char *outcome)
{
    const bool escaped = name.find('\n') != std::string::npos;
    std::printf("%s%s: %s\n", escaped ? "\\" : "", escaped ? escape(name).text.c_str() : name.c_str(), outcome);
}

void check_entry(const Entry &entry, Tally &tally)
{
    if (const auto refusal = extent_refusal(entry.crc, entry.extent, entry.crc.label)) {
        report(entry.name + ": not checked: " + *refusal);
        tally.unchecked++;
        return;
    }
    const Input input{entry.name == "-" ? Input::Kind::standard_input : Input::Kind::file, entry.name};
    uint64_t value = 0;
    const bool read = done_or_reported(entry.name, [&] {
        Reader reader(input, entry.extent.max_bytes);
        value = crc_of_input(reader, entry.crc, entry.extent);
    });
    if (!read) {
        print_outcome(entry.name, "FAILED open or read");
        tally.unreadable++;
        return;
    }
    const bool ok = value == entry.expected;
    print_outcome(entry.name, ok ? "OK" : "FAILED");
    tally.mismatched += ok ? 0 : 1;
}

// The lines of one list; false when it holds none to check.
bool check_list(Reader &list, const Options &options, Tally &tally)
{
    std::string text;
    std::vector<uint8_t> block(size_t{1} << 16);
    size_t count;
    do {
        count = list.read(block);
        text.append(reinterpret_cast<const char *>(block.data()), count);
    } while (count == block.size());

    int entries = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (const std::optional<Entry> entry = parse_line(line, options)) {
            entries++;
            check_entry(*entry, tally);
        } else {
            tally.improper++;
        }
    }
    return entries > 0;
}

void warn_count(int count, const char *one, const char *many)
{
    if (count > 0)
        report("WARNING: " + std::to_string(count) + " " + (count == 1 ? one : many));
}

} // namespace

Status check_lists(const Options &options)
{
    std::vector<Input> lists = options.inputs;
    if (lists.empty())
        lists.push_back({Input::Kind::standard_input, "-"});
    Tally tally;
    bool all_lists_usable = true;
    for (const Input &input : lists) {
        bool has_entries = false;
        const bool read = done_or_reported(name_of(input), [&] {
            Reader list(input, std::nullopt);
            has_entries = check_list(list, options, tally);
        });
        if (read && !has_entries)
            report(name_of(input) + ": no properly formatted CRC lines found");
        all_lists_usable = all_lists_usable && read && has_entries;
    }
    warn_count(tally.improper, "line is improperly formatted", "lines are improperly formatted");
    warn_count(tally.unchecked, "line was not checked", "lines were not checked");
    warn_count(tally.unreadable, "listed file could not be read", "listed files could not be read");
    warn_count(tally.mismatched, "computed CRC did NOT match", "computed CRCs did NOT match");
    const bool all_ok = tally.unchecked == 0 && tally.unreadable == 0 && tally.mismatched == 0;
    return all_lists_usable && all_ok ? status_ok : status_failed;
}

} // namespace zelcrc
