// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// -c: lists of CRCs read back and checked, as sha256sum -c reads and checks
// its lists, and rhash's lines of CRC-32 too.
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

constexpr std::string_view blanks = " \t";
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Exactly the CRC's number of hexadecimal digits.
std::optional<uint64_t> parse_crc(std::string_view text, const Selection &crc)
{
    if (text.size() != static_cast<size_t>((crc.width() + 3) / 4))
        return std::nullopt;
    return parse_unsigned(text, 16);
}

std::string_view without_leading_blanks(std::string_view text)
{
    return text.substr(std::min(text.find_first_not_of(blanks), text.size()));
}

// The name as written, unescaped on an escaped line; none for a bad escape.
std::optional<std::string> name_of(std::string_view text, bool escaped)
{
    return escaped ? unescape(text) : std::optional<std::string>(text);
}

// What the label of a tagged line says: the CRC, and the extent when it
// records one.
struct Tag {
    Label label;
    Selection crc;
};

// The tag of a line whose label, before the first "(", names a CRC; such a
// line is tagged or improperly formatted.
std::optional<Tag> tag_of(std::string_view line)
{
    const size_t label_size = label_end(line);
    if (label_size == std::string_view::npos)
        return std::nullopt;
    try {
        const Label label = split_label(line.substr(0, label_size));
        return Tag{label, select_by_label(label.crc)};
    } catch (const BadValue &) {
        return std::nullopt; // not a label: perhaps an untagged line naming such a file
    }
}

// "LABEL (NAME) = CRC", blanks about "=" optional, the name ending at the
// last ")"; a label that records no extent takes the command line's.
std::optional<Entry> parse_tagged(std::string_view line, bool escaped, Tag tag, const Options &options)
{
    const size_t open = line.find('(', label_end(line));
    const size_t close = line.rfind(')');
    if (close == std::string_view::npos || close < open)
        return std::nullopt;
    const std::string_view after = without_leading_blanks(line.substr(close + 1));
    if (!after.starts_with('='))
        return std::nullopt;
    const auto value = parse_crc(without_leading_blanks(after.substr(1)), tag.crc);
    auto name = name_of(line.substr(open + 1, close - open - 1), escaped);
    if (!value || !name)
        return std::nullopt;
    return Entry{std::move(tag.crc), tag.label.extent.value_or(options.extent), *value, std::move(*name)};
}

// rhash's lines of CRC-32 (SFV): "NAME CRC", the name before the last blank.
std::optional<Entry> parse_name_first(std::string_view line, const Options &options)
{
    const size_t blank = line.find_last_of(' ');
    if (blank == 0 || blank == std::string_view::npos)
        return std::nullopt;
    const auto value = parse_crc(line.substr(blank + 1), options.crc);
    if (!value)
        return std::nullopt;
    return Entry{options.crc, options.extent, *value, std::string(line.substr(0, blank))};
}

// The lines of sha256sum's untagged forms: "CRC  NAME" and "CRC *NAME", or
// "CRC NAME" with one blank.  As sha256sum, the first line read fixes which
// of the two the run takes, so that a name starting with a blank is not
// misread as one of the other form.
enum class UntaggedForm { either, two_columns, one_blank };

// The state of -c across its lists.
class Checker {
public:
    explicit Checker(const Options &options) : options_(options) {}

    // Checks one list and prints its summary; false when a line failed, or
    // the list could not be read or holds no CRC line.
    bool check_list(const Input &list);

private:
    struct Tally {
        int entries = 0;
        int improper = 0;
        int unchecked = 0; // their CRC does not take the extent
        int unreadable = 0;
        int mismatched = 0;
        int matched = 0;
    };

    std::optional<Entry> parse_line(std::string_view line, bool list_is_input);
    std::optional<Entry> parse_untagged(std::string_view line, bool escaped);
    void check_entry(const Entry &entry, Tally &tally) const;
    void check_lines(std::string_view text, const std::string &list_name, bool list_is_input, Tally &tally);
    bool summary(const std::string &list_name, const Tally &tally) const;
    void print_outcome(const std::string &name, const char *outcome) const;

    const Options &options_;
    UntaggedForm form_ = UntaggedForm::either;
};

std::optional<Entry> Checker::parse_untagged(std::string_view line, bool escaped)
{
    const Selection &crc = options_.crc;
    const size_t digits = static_cast<size_t>((crc.width() + 3) / 4);
    if (line.size() < digits + 2 || blanks.find(line[digits]) == std::string_view::npos)
        return std::nullopt;
    const auto value = parse_crc(line.substr(0, digits), crc);
    std::string_view rest = line.substr(digits + 1);
    const bool one_blank = rest.size() == 1 || (rest[0] != ' ' && rest[0] != '*');
    const UntaggedForm form = one_blank ? UntaggedForm::one_blank : UntaggedForm::two_columns;
    if (!value || (form_ != UntaggedForm::either && form_ != form && one_blank))
        return std::nullopt;
    if (form_ != UntaggedForm::one_blank && !one_blank)
        rest.remove_prefix(1);
    auto name = name_of(rest, escaped);
    if (!name)
        return std::nullopt;
    form_ = form_ == UntaggedForm::either ? form : form_;
    return Entry{crc, options_.extent, *value, std::move(*name)};
}

// A line as sha256sum reads it: blanks before it, then \ when the name is
// escaped; "-" names standard input unless the list is standard input.
std::optional<Entry> Checker::parse_line(std::string_view line, bool list_is_input)
{
    std::string_view rest = without_leading_blanks(line);
    const bool escaped = rest.starts_with('\\');
    rest.remove_prefix(escaped ? 1 : 0);
    std::optional<Entry> entry;
    if (std::optional<Tag> tag = tag_of(rest))
        entry = parse_tagged(rest, escaped, std::move(*tag), options_);
    else if (std::optional<Entry> untagged = parse_untagged(rest, escaped))
        entry = std::move(untagged);
    else
        entry = parse_name_first(line, options_);
    if (entry && list_is_input && entry->name == "-")
        return std::nullopt;
    return entry;
}

// As sha256sum -c: a name is escaped here only when it holds a newline.
void Checker::print_outcome(const std::string &name, const char *outcome) const
{
    const bool escaped = name.find('\n') != std::string::npos;
    std::printf("%s%s: %s\n", escaped ? "\\" : "", escaped ? escape(name).text.c_str() : name.c_str(), outcome);
}

void Checker::check_entry(const Entry &entry, Tally &tally) const
{
    if (const auto refusal = extent_refusal(entry.crc, entry.extent, entry.crc.label)) {
        report(entry.name + ": not checked: " + *refusal);
        tally.unchecked++;
        return;
    }
    const Input input{entry.name == "-" ? Input::Kind::standard_input : Input::Kind::file, entry.name};
    uint64_t value = 0;
    bool missing = false;
    const bool read = done_or_reported(entry.name, [&] {
        try {
            Reader reader(input, entry.extent.max_bytes);
            value = crc_of_input(reader, entry.crc, entry.extent, options_.jobs);
        } catch (const MissingInput &) {
            if (!options_.ignore_missing)
                throw;
            missing = true;
        }
    });
    if (missing)
        return;
    const bool status_only = options_.verbosity == Verbosity::status;
    if (!read) {
        if (!status_only)
            print_outcome(entry.name, "FAILED open or read");
        tally.unreadable++;
        return;
    }
    const bool ok = value == entry.expected;
    if (!status_only && !(ok && options_.verbosity == Verbosity::quiet))
        print_outcome(entry.name, ok ? "OK" : "FAILED");
    (ok ? tally.matched : tally.mismatched)++;
}

// Line by line, as sha256sum: "#" starts a comment (";" too, as in SFV
// files), a carriage return before the newline is dropped, and empty
// lines are passed over.
void Checker::check_lines(std::string_view text, const std::string &list_name, bool list_is_input, Tally &tally)
{
    if (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    for (int number = 1; !text.empty(); number++) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.starts_with('#') || line.starts_with(';'))
            continue;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (const std::optional<Entry> entry = parse_line(line, list_is_input)) {
            tally.entries++;
            check_entry(*entry, tally);
            continue;
        }
        tally.improper++;
        if (options_.verbosity == Verbosity::warn)
            report(list_name + ": " + std::to_string(number) + ": improperly formatted CRC line");
    }
}

void warn_count(int count, const char *one, const char *many)
{
    if (count > 0)
        report("WARNING: " + std::to_string(count) + " " + (count == 1 ? one : many));
}

bool Checker::summary(const std::string &list_name, const Tally &tally) const
{
    if (tally.entries == 0) {
        report(list_name + ": no properly formatted CRC lines found");
        return false;
    }
    if (options_.verbosity != Verbosity::status) {
        warn_count(tally.improper, "line is improperly formatted", "lines are improperly formatted");
        warn_count(tally.unchecked, "line was not checked", "lines were not checked");
        warn_count(tally.unreadable, "listed file could not be read", "listed files could not be read");
        warn_count(tally.mismatched, "computed CRC did NOT match", "computed CRCs did NOT match");
        if (options_.ignore_missing && tally.matched == 0)
            report(list_name + ": no file was verified");
    }
    return tally.matched > 0 && tally.unchecked == 0 && tally.unreadable == 0 && tally.mismatched == 0 &&
           !(options_.strict && tally.improper > 0);
}

bool Checker::check_list(const Input &list)
{
    const bool list_is_input = list.kind == Input::Kind::standard_input;
    const std::string list_name = list_is_input ? "standard input" : list.value;
    std::string text;
    const bool read = done_or_reported(list_name, [&] {
        Reader reader(list, std::nullopt);
        const ReadBuffer buffer(size_t{1} << 16);
        size_t count;
        do {
            count = reader.read(buffer.span());
            text.append(reinterpret_cast<const char *>(buffer.span().data()), count);
        } while (count == buffer.span().size());
    });
    if (!read)
        return false;
    Tally tally;
    check_lines(text, list_name, list_is_input, tally);
    return summary(list_name, tally);
}

} // namespace

Status check_lists(const Options &options)
{
    std::vector<Input> lists = options.inputs;
    if (lists.empty())
        lists.push_back({Input::Kind::standard_input, "-"});
    Checker checker(options);
    bool all_ok = true;
    for (const Input &list : lists)
        all_ok = checker.check_list(list) && all_ok;
    return all_ok ? status_ok : status_failed;
}

} // namespace zelcrc
