// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The export and import tables of zeley8.dll as the loader mapped them, the
// import tables of zeley8.dll and zelmodel.dll, and the modules this test
// program actually bound to.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "target.h"
#include "zelcore_double.h"
#include "zeley8.h"
#include "zelmodel.h"

namespace {

// Code addresses as integers: function pointers of different types do not
// convert into each other without a cast -Wcast-function-type rejects.
template <typename F>
uintptr_t address(F *f)
{
    return reinterpret_cast<uintptr_t>(f);
}

template <typename F>
F *as(F *, FARPROC p)
{
    return reinterpret_cast<F *>(reinterpret_cast<uintptr_t>(p));
}

// The exports of zeley8.def (generated from it: name and ordinal) and the
// functions this program imported under those names.
struct Expected {
    uintptr_t imported;
    WORD ordinal;
};

const std::map<std::string, Expected> &expected_exports()
{
    static const std::map<std::string, Expected> names = {
#define ZEL_EXPORT(name, ordinal) {#name, {address(&name), ordinal}},
#include "zeley8_exports.inc"
#undef ZEL_EXPORT
    };
    return names;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string directory_of(HMODULE module)
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    std::string p = lower(std::string(path, n));
    return p.substr(0, p.find_last_of("\\/"));
}

// The loaded image of a module, its headers checked.
class Image {
public:
    explicit Image(const wchar_t *name) : module_(GetModuleHandleW(name))
    {
        if (module_ == nullptr)
            return;
        base_ = reinterpret_cast<const uint8_t *>(module_);
        const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base_);
        if (dos->e_magic != IMAGE_DOS_SIGNATURE)
            return;
        nt_ = reinterpret_cast<const IMAGE_NT_HEADERS64 *>(base_ + dos->e_lfanew);
    }
    bool valid() const
    {
        return nt_ != nullptr && nt_->Signature == IMAGE_NT_SIGNATURE &&
               nt_->FileHeader.Machine == IMAGE_FILE_MACHINE_AMD64 &&
               nt_->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    }
    HMODULE module() const { return module_; }
    const IMAGE_NT_HEADERS64 &nt() const { return *nt_; }
    const IMAGE_DATA_DIRECTORY &directory(int entry) const { return nt_->OptionalHeader.DataDirectory[entry]; }
    template <typename T>
    const T *at(DWORD rva) const
    {
        return reinterpret_cast<const T *>(base_ + rva);
    }

private:
    HMODULE module_ = nullptr;
    const uint8_t *base_ = nullptr;
    const IMAGE_NT_HEADERS64 *nt_ = nullptr;
};

TEST(ExportTable, ExactlyTheElevenNames)
{
    const Image image(L"zeley8.dll");
    ASSERT_TRUE(image.valid());
    EXPECT_NE(image.nt().FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
    const IMAGE_DATA_DIRECTORY &dir = image.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    ASSERT_GE(dir.Size, sizeof(IMAGE_EXPORT_DIRECTORY));
    const auto *exp = image.at<IMAGE_EXPORT_DIRECTORY>(dir.VirtualAddress);
    EXPECT_STREQ(image.at<char>(exp->Name), "zeley8.dll");
    // Every function has a name: no ordinal-only exports.
    EXPECT_EQ(exp->NumberOfFunctions, 11u);
    ASSERT_EQ(exp->NumberOfNames, 11u);

    const auto *names = image.at<DWORD>(exp->AddressOfNames);
    const auto *ordinals = image.at<WORD>(exp->AddressOfNameOrdinals);
    const auto *functions = image.at<DWORD>(exp->AddressOfFunctions);
    std::set<std::string> seen;
    for (DWORD i = 0; i < exp->NumberOfNames; i++) {
        const std::string name = image.at<char>(names[i]);
        EXPECT_TRUE(seen.insert(name).second) << "exported twice: " << name;
        ASSERT_EQ(expected_exports().count(name), 1u) << "unexpected export: " << name;
        ASSERT_LT(ordinals[i], exp->NumberOfFunctions) << name;
        const DWORD rva = functions[ordinals[i]];
        EXPECT_FALSE(rva >= dir.VirtualAddress && rva < dir.VirtualAddress + dir.Size)
            << name << " is a forwarder";
        // The table entry is the function this program imported by that name.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image.at<uint8_t>(rva)), expected_exports().at(name).imported)
            << name;
        EXPECT_EQ(exp->Base + ordinals[i], expected_exports().at(name).ordinal) << name;
    }
    EXPECT_EQ(seen.size(), expected_exports().size());
}

TEST(ExportTable, EveryNameResolvesToItsFunction)
{
    HMODULE module = GetModuleHandleW(L"zeley8.dll");
    ASSERT_NE(module, nullptr);
    for (const auto &[name, e] : expected_exports()) {
        const FARPROC p = GetProcAddress(module, name.c_str());
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(address(p), e.imported) << name;
        EXPECT_EQ(address(GetProcAddress(module, MAKEINTRESOURCEA(e.ordinal))), e.imported)
            << name << " by ordinal " << e.ordinal;
    }
    for (const char *internal : {"DllMain", "DllMainCRTStartup", "ownGetFeature", "ownCrcFold"})
        EXPECT_EQ(GetProcAddress(module, internal), nullptr) << internal;
}

// Calls through the resolved names use the header's prototypes: integer
// arguments in RCX, RDX, R8, R9 and the stack, 64-bit polynomials whole.
TEST(ExportTable, CallsThroughResolvedNames)
{
    HMODULE module = GetModuleHandleW(L"zeley8.dll");
    ASSERT_NE(module, nullptr);
    const uint8_t digits[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

    auto gen = as(&zelsGenCRCOptPoly_8u, GetProcAddress(module, "zelsGenCRCOptPoly_8u"));
    auto crc = as(&zelsCRC_8u, GetProcAddress(module, "zelsCRC_8u"));
    auto crc16 = as(&zelsCRC16_8u, GetProcAddress(module, "zelsCRC16_8u"));
    auto crc24a_bits = as(&zelsCRC24a_1u, GetProcAddress(module, "zelsCRC24a_1u"));
    ASSERT_TRUE(gen && crc && crc16 && crc24a_bits);

    CrcOptPoly rec;
    ASSERT_EQ(gen(0x104C11DB7ull, &rec), zelOk);
    EXPECT_EQ(rec.poly, 0x104C11DB7ull);
    uint32_t value = 0;
    ASSERT_EQ(crc(digits, 9, 0x104C11DB7ull, &rec, 0xFFFFFFFFu, &value), zelOk);
    EXPECT_EQ(value, 0x0376E6E7u);
    ASSERT_EQ(crc16(digits, 9, &value), zelOk);
    EXPECT_EQ(value, 0x9867u);
    uint8_t dst[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(crc24a_bits(digits, 0, dst, 4, 72), zelOk);  // fifth argument on the stack
    EXPECT_EQ(dst[0], 0xFF);
    EXPECT_EQ(dst[1], 0x70);
    EXPECT_EQ(dst[2], 0xDE);
    EXPECT_EQ(dst[3], 0xFF);
    EXPECT_EQ(crc(digits, 9, 0x3FFFFull, nullptr, 0, &value), zelErrPolyDegree);
}

struct Import {
    std::string dll;
    std::vector<std::string> names;  // by-name imports; "#n" for ordinals
    std::vector<uintptr_t> bound;    // the addresses the loader wrote
};

std::vector<Import> imports_of(const Image &image)
{
    std::vector<Import> result;
    const IMAGE_DATA_DIRECTORY &dir = image.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (dir.VirtualAddress == 0)
        return result;
    for (const auto *d = image.at<IMAGE_IMPORT_DESCRIPTOR>(dir.VirtualAddress); d->Name != 0; d++) {
        Import imp{image.at<char>(d->Name), {}, {}};
        const auto *lookup = image.at<IMAGE_THUNK_DATA64>(d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk);
        const auto *bound = image.at<IMAGE_THUNK_DATA64>(d->FirstThunk);
        for (; lookup->u1.AddressOfData != 0; lookup++, bound++) {
            if (IMAGE_SNAP_BY_ORDINAL64(lookup->u1.Ordinal))
                imp.names.push_back(std::string(1, '#').append(std::to_string(IMAGE_ORDINAL64(lookup->u1.Ordinal))));
            else
                imp.names.push_back(image.at<IMAGE_IMPORT_BY_NAME>(static_cast<DWORD>(lookup->u1.AddressOfData))->Name);
            imp.bound.push_back(static_cast<uintptr_t>(bound->u1.Function));
        }
        result.push_back(imp);
    }
    return result;
}

bool system_dll(const std::string &name)
{
    static const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll"};
    return system.count(name) != 0 || name.rfind("api-ms-win-crt-", 0) == 0;
}

// `module` imports ownGetFeature by name from zelcore.dll, bound to the
// zelcore.dll loaded here, and nothing else but the system's DLLs.
void expect_zelcore_by_name_and_system_dlls_only(const wchar_t *module)
{
    const Image image(module);
    ASSERT_TRUE(image.valid());
    const std::vector<Import> imports = imports_of(image);
    ASSERT_FALSE(imports.empty());
    bool zelcore = false;
    for (const Import &imp : imports) {
        const std::string dll = lower(imp.dll);
        for (const char *runtime : {"libstdc++", "libgcc", "winpthread", "pthread"})
            EXPECT_EQ(dll.find(runtime), std::string::npos) << "compiler runtime imported: " << imp.dll;
        if (dll == "zelcore.dll") {
            zelcore = true;
            EXPECT_EQ(imp.names, std::vector<std::string>{"ownGetFeature"});
            HMODULE core = GetModuleHandleW(L"zelcore.dll");
            ASSERT_NE(core, nullptr);
            ASSERT_EQ(imp.bound.size(), 1u);
            EXPECT_EQ(imp.bound[0], address(GetProcAddress(core, "ownGetFeature")));
        } else {
            EXPECT_TRUE(system_dll(dll)) << "imports from " << imp.dll;
        }
    }
    EXPECT_TRUE(zelcore) << "zelcore.dll is not imported";
}

TEST(ImportTable, ZelcoreByNameAndSystemDllsOnly)
{
    expect_zelcore_by_name_and_system_dlls_only(L"zeley8.dll");
}

TEST(ImportTable, ZelmodelImportsZelcoreByNameAndSystemDllsOnly)
{
    expect_zelcore_by_name_and_system_dlls_only(L"zelmodel.dll");
}

// This program runs beside the double zelcore.dll and a copy of zeley8.dll:
// the loader took both from the application directory, and zeley8.dll's
// import is bound to the double.
TEST(ImportTable, TestProgramBindsTheDouble)
{
    HMODULE core = GetModuleHandleW(L"zelcore.dll");
    HMODULE lib = GetModuleHandleW(L"zeley8.dll");
    ASSERT_NE(core, nullptr);
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(GetProcAddress(core, "zelcoreDoubleSetAnswer"), nullptr) << "zelcore.dll is not the double";
    const std::string here = directory_of(nullptr);
    EXPECT_EQ(directory_of(core), here);
    EXPECT_EQ(directory_of(lib), here);

    const int64_t calls = zelcoreDoubleCalls();
    uint32_t value = 0;
    ASSERT_EQ(zelsCRC_8u(reinterpret_cast<const uint8_t *>("123456789"), 9, 0x11021, nullptr, 0, &value), zelOk);
    EXPECT_EQ(value, 0x31C3u);
    EXPECT_EQ(zelcoreDoubleCalls(), calls + target::queries(1));
    EXPECT_EQ(zelcoreDoubleLastMask(), target::last_mask(1));
}

// zelmodel.dll too comes from the application directory, its import bound
// to the double: binding a model asks the double for the processor's
// features.
TEST(ImportTable, TestProgramBindsZelmodelToTheDouble)
{
    const zelmParams crc32 = {0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, 32, 1, 1, {0, 0}};
    zelmModel model;
    const int64_t calls = zelcoreDoubleCalls();
    ASSERT_EQ(zelmBind(&crc32, &model), zelOk);
    EXPECT_GT(zelcoreDoubleCalls(), calls);
    HMODULE lib = GetModuleHandleW(L"zelmodel.dll");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(directory_of(lib), directory_of(nullptr));
    uint64_t value = 0;
    ASSERT_EQ(zelmCRC_8u(&model, reinterpret_cast<const uint8_t *>("123456789"), 9, &value), zelOk);
    EXPECT_EQ(value, 0xCBF43926u);
}

// The entry point succeeds on thread notifications, and threads created and
// ended around the library leave it working.
TEST(ModuleEntry, ThreadNotifications)
{
    const Image image(L"zeley8.dll");
    ASSERT_TRUE(image.valid());
    ASSERT_NE(image.nt().OptionalHeader.AddressOfEntryPoint, 0u);
    using Entry = BOOL WINAPI(HINSTANCE, DWORD, LPVOID);
    const auto entry = reinterpret_cast<Entry *>(
        reinterpret_cast<uintptr_t>(image.at<uint8_t>(image.nt().OptionalHeader.AddressOfEntryPoint)));
    EXPECT_EQ(entry(image.module(), DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(entry(image.module(), DLL_THREAD_DETACH, nullptr), TRUE);

    std::vector<uint32_t> results(8, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); i++)
        threads.emplace_back([&results, i] {
            zelsCRC16_8u(reinterpret_cast<const uint8_t *>("123456789"), 9, &results[i]);
        });
    for (std::thread &t : threads)
        t.join();
    for (uint32_t r : results)
        EXPECT_EQ(r, 0x9867u);
}

} // namespace
