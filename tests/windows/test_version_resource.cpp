// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The version resources of zeley8.dll, zelmodel.dll, zelcore.dll and
// zelcrc.exe, read back from the files the way Explorer and installers read
// them.  The release numbers and version text are those of the version
// record of zeley8.dll, or of zelmodel.dll for its own resource.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "zeley8.h"
#include "zelmodel.h"

namespace {

// Reads the version resource of four binaries and compares it with fixed values and with the
// version record the libraries report at run time. A table pairs each binary's path with its
// expected type, description and record, and both tests walk that table. For each entry a resource
// reader loads the whole block into memory once, then answers queries from that copy, so presence
// has to be asserted before anything is queried. The two text conversions work one character at a
// time, which is exact for ASCII only.
std::wstring widen(const std::string &s)
{
    return std::wstring(s.begin(), s.end());
}

// Finds the module only if it is already loaded, and takes no reference to it. An empty result
// surfaces later as a missing resource, not as an error here.
std::wstring loaded_module_path(const wchar_t *name)
{
    HMODULE module = GetModuleHandleW(name);
    if (module == nullptr)
        return {};
    std::wstring path(MAX_PATH, L'\0');
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    // The buffer starts as MAX_PATH NULs; cutting it to the returned length drops the unused tail,
    // and leaves an empty path when the call fails and returns 0.
    path.resize(n);
    return path;
}

// The version resource of one file.
class VersionInfo {
public:
    explicit VersionInfo(const std::wstring &path)
    {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        if (size == 0)
            return;
        data_.resize(size);
        // A failed read must leave the buffer empty, since present() judges by that alone.
        if (!GetFileVersionInfoW(path.c_str(), 0, size, data_.data()))
            data_.clear();
    }
    bool present() const { return !data_.empty(); }

    // The pointer returned points into data_, so it is valid only while this object lives.
    const VS_FIXEDFILEINFO *fixed()
    {
        VS_FIXEDFILEINFO *info = nullptr;
        UINT len = 0;
        if (!VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void **>(&info), &len) || len < sizeof *info)
            return nullptr;
        return info;
    }

    std::vector<WORD> translation()
    {
        WORD *t = nullptr;
        UINT len = 0;
        if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&t), &len))
            return {};
        // The length is in bytes: one translation is 4 bytes and yields two words, the language
        // and then the code page.
        return std::vector<WORD>(t, t + len / sizeof(WORD));
    }

    // The string value `name` in the block of the first translation.
    std::wstring string_value(const wchar_t *name)
    {
        const std::vector<WORD> t = translation();
        // The key below needs both words of a pair. The bracketed texts returned on failure make a
        // failed comparison show which step went wrong.
        if (t.size() < 2)
            return L"<no translation>";
        wchar_t key[128];
        // The block name is both words as four hex digits each: 0x0409 and 1200 (0x04b0) give
        // \StringFileInfo\040904b0\FileVersion for FileVersion.
        swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", t[0], t[1], name);
        wchar_t *value = nullptr;
        UINT len = 0;
        if (!VerQueryValueW(data_.data(), key, reinterpret_cast<void **>(&value), &len) || value == nullptr)
            return L"<missing>";
        return std::wstring(value);
    }

private:
    std::vector<unsigned char> data_;
};

struct Module {
    const wchar_t *file;
    std::wstring path;
    DWORD type;
    const wchar_t *description;
    // The release numbers and version text expected in the file; zelcore.dll and zelcrc.exe are
    // held to the record of zeley8.dll.
    const zelLibVersion *record;
};

// zeley8.dll and zelmodel.dll as this program loaded them; the real
// zelcore.dll (the program runs against a test double) and zelcrc.exe from
// the build's bin directory.
std::vector<Module> modules()
{
    const std::wstring bin = widen(ZEL_TEST_BIN_DIR) + L"/";
    const zelLibVersion *zeley8 = zeleGetLibVersion();
    const zelLibVersion *zelmodel = zelmGetLibVersion();
    return {
        {L"zeley8.dll", loaded_module_path(L"zeley8.dll"), VFT_DLL, L"zeley8.dll is an zelE dynamic library", zeley8},
        {L"zelmodel.dll", loaded_module_path(L"zelmodel.dll"), VFT_DLL,
         L"zelmodel.dll: CRCs of every model of widths 1 to 64", zelmodel},
        {L"zelcore.dll", bin + L"zelcore.dll", VFT_DLL, L"zelcore.dll is the zelE processor-feature library", zeley8},
        {L"zelcrc.exe", bin + L"zelcrc.exe", VFT_APP, L"zelcrc.exe computes CRCs with zeley8", zeley8},
    };
}

std::string narrow(const std::wstring &s)
{
    return std::string(s.begin(), s.end());
}

TEST(VersionResource, FixedFileInfo)
{
    for (Module &m : modules()) {
        SCOPED_TRACE(narrow(m.file));
        const zelLibVersion *v = m.record;
        VersionInfo info(m.path);
        // Stops the whole test, not just this round, so the queries below never run on an empty
        // buffer.
        ASSERT_TRUE(info.present()) << "no version resource in " << narrow(m.path);
        const VS_FIXEDFILEINFO *f = info.fixed();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->dwSignature, 0xFEEF04BDu);
        // Each DWORD packs two 16-bit numbers, high one first: 2022.0.0.1 is 0x07E60000 in MS and
        // 0x00000001 in LS.
        EXPECT_EQ(HIWORD(f->dwFileVersionMS), 2022);
        EXPECT_EQ(LOWORD(f->dwFileVersionMS), 0);
        EXPECT_EQ(HIWORD(f->dwFileVersionLS), 0);
        EXPECT_EQ(LOWORD(f->dwFileVersionLS), 1);
        // The release numbers are the version record's.
        EXPECT_EQ(HIWORD(f->dwFileVersionMS), v->major);
        EXPECT_EQ(LOWORD(f->dwFileVersionMS), v->minor);
        EXPECT_EQ(HIWORD(f->dwFileVersionLS), v->update);
        EXPECT_EQ(f->dwProductVersionMS, f->dwFileVersionMS);
        EXPECT_EQ(f->dwProductVersionLS, f->dwFileVersionLS);
        EXPECT_EQ(f->dwFileType, m.type);
        EXPECT_EQ(f->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
        // A flag counts only where its mask bit is set, so bits outside the mask are ignored.
        EXPECT_EQ(f->dwFileFlags & f->dwFileFlagsMask, 0u);
        EXPECT_EQ(info.translation(), (std::vector<WORD>{0x0409, 1200}));  // U.S. English, UTF-16
    }
}

TEST(VersionResource, Strings)
{
    for (Module &m : modules()) {
        SCOPED_TRACE(narrow(m.file));
        const std::wstring version_text = widen(m.record->version);
        VersionInfo info(m.path);
        ASSERT_TRUE(info.present()) << "no version resource in " << narrow(m.path);
        EXPECT_EQ(info.string_value(L"FileVersion"), L"2022,0,0,1");
        EXPECT_EQ(info.string_value(L"ProductVersion"), L"2022.0.0 (r0x131e93b0)");
        // Together with the literal above, this ties the resource and the library's own version
        // text to the same string.
        EXPECT_EQ(info.string_value(L"ProductVersion"), version_text);
        EXPECT_EQ(info.string_value(L"FileDescription"), m.description);
        EXPECT_EQ(info.string_value(L"InternalName"), m.file);
        EXPECT_EQ(info.string_value(L"OriginalFilename"), m.file);
        EXPECT_EQ(info.string_value(L"ProductName"), L"zeley8");
        EXPECT_EQ(info.string_value(L"CompanyName"), L"the zeley8 authors");
        EXPECT_EQ(info.string_value(L"LegalCopyright"), L"Copyright (c) the zeley8 authors. BSD-3-Clause.");
    }
}

} // namespace
