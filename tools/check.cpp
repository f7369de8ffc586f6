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
    uint32_t expected;
    std::string name;
};

// Exactly the CRC's number of hexadecimal digits.
std::optional<uint32_t> parse_crc(std::string_view text, const Selection &crc)
{
    if (text.size() != static_cast<size_t>((crc.width() + 3) / 4))
        return std::nullopt;
    const std::optional<uint64_t> value = parse_unsigned(text, 16);
    return value ? std::optional<uint32_t>(static_cast<uint32_t>(*value)) : std::nullopt;
}

// "LABEL (NAME) = CRC" or "CRC  NAME" ("CRC *NAME" too), a leading \ when
// the name is escaped.  Untagged lines take `untagged`.
std::optional<Entry> parse_line(std::string_view line, const Selection &untagged)
{
    const bool escaped = line.starts_with('\\');
    if (escaped)
        line.remove_prefix(1);
    const auto name_of = [&](std::string_view text) { return escaped ? unescape(text) : std::string(text); };

    const size_t open = line.find(" (");
    const size_t close = line.rfind(") = ");
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
        try {
            Selection crc = select_by_label(line.substr(0, open));
            if (const auto value = parse_crc(line.substr(close + 4), crc))
                return Entry{std::move(crc), *value, name_of(line.substr(open + 2, close - open - 2))};
        } catch (const BadValue &) {
            // not a label: perhaps an untagged line naming such a file
        }
    }
    const size_t digits = static_cast<size_t>((untagged.width() + 3) / 4);
    if (line.size() > digits + 2 && (line.substr(digits, 2) == "  " || line.substr(digits, 2) == " *"))
        if (const auto value = parse_crc(line.substr(0, digits), untagged))
            return Entry{untagged, *value, name_of(line.substr(digits + 2))};
    return std::nullopt;
}

struct Tally {
    int improper = 0;
    int unreadable = 0;
    int mismatched = 0;
};

// As sha256sum -c: a name is escaped here only when it holds a newline.
void print_outcome(const std::string &name, const char *outcome)
{
    const bool escaped = name.find('\n') != std::string::npos;
    std::printf("%s%s: %s\n", escaped ? "\\" : "", escaped ? escape(name).text.c_str() : name.c_str(), outcome);
}

void check_entry(const Entry &entry, const Extent &extent, Tally &tally)
{
    uint32_t value = 0;
    try {
        const Input input{entry.name == "-" ? Input::Kind::standard_input : Input::Kind::file, entry.name};
        Reader reader(input, extent.max_bytes);
        value = crc_of_input(reader, entry.crc, extent);
    } catch (const InputError &error) {
        report(error.what());
        print_outcome(entry.name, "FAILED open or read");
        tally.unreadable++;
        return;
    } catch (const zel::Error &error) {
        report(entry.name + ": " + error.what());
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
        if (const std::optional<Entry> entry = parse_line(line, options.crc)) {
            entries++;
            check_entry(*entry, options.extent, tally);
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
        try {
            Reader list(input, std::nullopt);
            if (!check_list(list, options, tally)) {
                report(list.name() + ": no properly formatted CRC lines found");
                all_lists_usable = false;
            }
        } catch (const InputError &error) {
            report(error.what());
            all_lists_usable = false;
        }
    }
    warn_count(tally.improper, "line is improperly formatted", "lines are improperly formatted");
    warn_count(tally.unreadable, "listed file could not be read", "listed files could not be read");
    warn_count(tally.mismatched, "computed CRC did NOT match", "computed CRCs did NOT match");
    return all_lists_usable && tally.unreadable == 0 && tally.mismatched == 0 ? status_ok : status_failed;
}

} // namespace zelcrc
