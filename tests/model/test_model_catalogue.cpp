// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The catalogue of libzelmodel against the data it was made from, read here
// from the text files: the public CRC catalogue's models with the check and
// residue it publishes (values of an independent source), the 3GPP models
// with the checks other libraries give their aliases; every entry's check
// and residue through its own bound form and a fresh one on every path;
// every name and alias found in any case, with or without a NUL.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "guarded.h"
#include "model_test_util.h"

namespace {

using namespace model_test;

struct FileModel {
    std::string name;
    Model params;
    std::optional<uint64_t> check, residue;
};

struct FileAlias {
    std::string alias, model;
    std::optional<uint64_t> check;
};

struct CatalogueFiles {
    std::vector<FileModel> models;  // the public catalogue's first, then the 3GPP ones
    size_t public_models = 0;
    std::vector<FileAlias> aliases;
};

std::optional<std::string> field(const std::string &line, const std::string &key)
{
    const std::regex pattern("(^|\\s)" + key + "=(\"[^\"]*\"|\\S+)");
    std::smatch m;
    if (!std::regex_search(line, m, pattern))
        return std::nullopt;
    std::string v = m[2];
    return v.front() == '"' ? v.substr(1, v.size() - 2) : v;
}

uint64_t number(const std::string &text)
{
    return std::stoull(text, nullptr, 0);
}

std::optional<uint64_t> optional_number(const std::string &line, const std::string &key)
{
    const auto v = field(line, key);
    return v ? std::optional(number(*v)) : std::nullopt;
}

// What `width` ones leave in a register from zero ("init=ones24").
uint64_t register_after_ones(Model m, int ones)
{
    m.init = 0;
    m.refout = false;
    m.xorout = 0;
    model_ref::Register r(m);
    for (int i = 0; i < ones; i++)
        r.push(true);
    return r.crc();
}

void read_file(const char *path, CatalogueFiles &files)
{
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    const std::regex alias_line(R"(^alias\s+(\S+)\s*=\s*(\S+)(\s+check=(\S+))?\s*$)");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, alias_line)) {
            files.aliases.push_back({m[1], m[2], m[4].matched ? std::optional(number(m[4])) : std::nullopt});
            continue;
        }
        if (line.rfind("width=", 0) != 0)
            continue;
        FileModel fm;
        fm.name = field(line, "name").value();
        Model &p = fm.params;
        p.width = static_cast<int>(number(field(line, "width").value()));
        p.poly = number(field(line, "poly").value());
        p.refin = field(line, "refin").value() == "true";
        p.refout = field(line, "refout").value() == "true";
        p.xorout = number(field(line, "xorout").value());
        const std::string init = field(line, "init").value();
        p.init = init.rfind("ones", 0) == 0 ? register_after_ones(p, std::stoi(init.substr(4))) : number(init);
        fm.check = optional_number(line, "check");
        fm.residue = optional_number(line, "residue");
        files.models.push_back(fm);
    }
}

const CatalogueFiles &catalogue_files()
{
    static const CatalogueFiles files = [] {
        CatalogueFiles f;
        read_file(ZEL_PUBLIC_CATALOGUE, f);
        f.public_models = f.models.size();
        read_file(ZEL_3GPP_CATALOGUE, f);
        return f;
    }();
    return files;
}

zelmEntry entry_at(size_t index)
{
    zelmEntry e{};
    EXPECT_EQ(zelmCatalogueEntry(index, &e), zelOk) << index;
    return e;
}

std::optional<size_t> find(const std::string &name)
{
    size_t index = ~size_t{0};
    if (zelmFindModel(name.data(), name.size(), &index) != zelOk)
        return std::nullopt;
    return index;
}

// The files were read whole: the public catalogue has more than a hundred
// models, with a check and a residue each.
TEST(ModelCatalogue, DataFilesAreRead)
{
    const CatalogueFiles &files = catalogue_files();
    ASSERT_GE(files.public_models, 100u);
    ASSERT_GT(files.models.size(), files.public_models);
    ASSERT_GE(files.aliases.size(), 100u);
    for (size_t i = 0; i < files.public_models; i++)
        EXPECT_TRUE(files.models[i].check && files.models[i].residue) << files.models[i].name;
}

// The library's catalogue is the models of the files, no more and no
// fewer, with their parameters; the public catalogue's check and residue,
// and for the others the reference's (and the file's check where it has one).
TEST(ModelCatalogue, EntriesAreTheModelsOfTheDataFiles)
{
    const CatalogueFiles &files = catalogue_files();
    ASSERT_EQ(zelmCatalogueSize(), files.models.size());
    std::vector<bool> seen(files.models.size());
    for (const FileModel &fm : files.models) {
        const std::optional<size_t> index = find(fm.name);
        ASSERT_TRUE(index) << fm.name;
        ASSERT_FALSE(seen[*index]) << fm.name << " at the index of another";
        seen[*index] = true;
        const zelmEntry e = entry_at(*index);
        ASSERT_NE(e.name, nullptr);
        EXPECT_EQ(e.name, fm.name);
        EXPECT_TRUE(same_params(e.params, params_of(fm.params))) << fm.name << ": " << describe(model_of(e.params));
        EXPECT_EQ(e.check, fm.check.value_or(model_ref::crc(fm.params, check_digits, 9))) << fm.name;
        EXPECT_EQ(e.residue, fm.residue.value_or(model_ref::residue(fm.params))) << fm.name;
    }
}

// Each entry on its own bound form, on one bound here on every path, and
// by the reference: the entry's check through zelmCRC_8u and zelmCheck, the
// entry's residue through zelmCheck, the entry's parameters back.
TEST(ModelCatalogue, EveryEntryGivesItsCheckAndResidue)
{
    for (size_t i = 0; i < zelmCatalogueSize(); i++) {
        const zelmEntry e = entry_at(i);
        SCOPED_TRACE(e.name);
        const Model m = model_of(e.params);
        EXPECT_EQ(model_ref::crc(m, check_digits, 9), e.check);
        EXPECT_EQ(model_ref::residue(m), e.residue);

        const zelmModel *own = nullptr;
        ASSERT_EQ(zelmCatalogueModel(i, &own), zelOk);
        ASSERT_NE(own, nullptr);
        const zelmModel *again = nullptr;
        ASSERT_EQ(zelmCatalogueModel(i, &again), zelOk);
        EXPECT_EQ(own, again) << "made once";
        std::vector<zelmModel> models{*own};
        for (const Path &path : paths) {
            if (!missing_features(path.features).empty())
                continue;
            FeatureSet features(path.features);
            models.push_back(bind_on(m, path));
        }
        for (const zelmModel &model : models) {
            EXPECT_EQ(crc_8u(model, check_digits, 9), ok(e.check));
            uint64_t check = untouched, residue = untouched;
            ASSERT_EQ(zelmCheck(&model, &check, &residue), zelOk);
            EXPECT_EQ(check, e.check);
            EXPECT_EQ(residue, e.residue);
            zelmParams p{};
            ASSERT_EQ(zelmParamsOf(&model, &p), zelOk);
            EXPECT_TRUE(same_params(p, e.params));
        }
    }
}

// Every alias of the files names its model; those with a check (another
// library's value for its name) give it.
TEST(ModelCatalogue, EveryAliasNamesItsModel)
{
    for (const FileAlias &a : catalogue_files().aliases) {
        const std::optional<size_t> index = find(a.alias), target = find(a.model);
        ASSERT_TRUE(index) << a.alias;
        ASSERT_TRUE(target) << a.model;
        EXPECT_EQ(*index, *target) << a.alias << " = " << a.model;
        if (a.check) {
            const zelmModel *model = nullptr;
            ASSERT_EQ(zelmCatalogueModel(*index, &model), zelOk);
            EXPECT_EQ(crc_8u(*model, check_digits, 9), ok(*a.check)) << a.alias;
        }
    }
}

std::string with_case(const std::string &name, int (*change)(int))
{
    std::string s = name;
    for (char &c : s)
        c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return s;
}

// Names and aliases in upper, lower and alternating case; each ending right
// before a guard page with no NUL, and followed by more characters that
// nameLen leaves out; a prefix of one name is the name it spells, if any.
TEST(ModelCatalogue, FindModelByEveryNameInAnyCase)
{
    std::map<std::string, size_t> names;  // upper case, as names are matched
    for (size_t i = 0; i < zelmCatalogueSize(); i++)
        names[with_case(entry_at(i).name, ::toupper)] = i;
    for (const FileAlias &a : catalogue_files().aliases)
        names[with_case(a.alias, ::toupper)] = find(a.model).value_or(~size_t{0});
    GuardedRegion region(256);
    int k = 0;
    for (const auto &[name, index] : names) {
        std::string alternating = name;
        for (char &c : alternating)
            c = static_cast<char>(k++ % 2 ? std::tolower(c) : std::toupper(c));
        for (const std::string &spelling : {name, with_case(name, ::tolower), alternating}) {
            size_t got = ~size_t{0};
            const char *at_guard = reinterpret_cast<const char *>(
                region.at_end(reinterpret_cast<const uint8_t *>(spelling.data()), spelling.size()));
            ASSERT_EQ(zelmFindModel(at_guard, spelling.size(), &got), zelOk) << spelling << " without a NUL";
            EXPECT_EQ(got, index) << spelling;
            const std::string longer = spelling + "/X-25 trailing";
            got = ~size_t{0};
            ASSERT_EQ(zelmFindModel(longer.c_str(), spelling.size(), &got), zelOk) << spelling << " in " << longer;
            EXPECT_EQ(got, index) << spelling << " in " << longer;
        }
        // A shorter nameLen is the prefix alone.
        for (size_t cut = 1; cut < name.size(); cut++) {
            const auto prefix = names.find(name.substr(0, cut));
            size_t got = ~size_t{0};
            const zelResult status = zelmFindModel(name.c_str(), cut, &got);
            if (prefix == names.end()) {
                EXPECT_EQ(status, zelmErrName) << name.substr(0, cut);
            } else {
                EXPECT_EQ(status, zelOk) << name.substr(0, cut);
                EXPECT_EQ(got, prefix->second) << name.substr(0, cut);
            }
        }
    }
}

} // namespace
