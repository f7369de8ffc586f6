// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The version resource of zeley8.dll, read back from the loaded module's file
// the way Explorer and installers read it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "zeley8.h"

namespace {

std::wstring module_path(const wchar_t *name)
{
    HMODULE module = GetModuleHandleW(name);
    if (module == nullptr)
        return {};
    std::wstring path(MAX_PATH, L'\0');
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n);
    return path;
}

class VersionResource : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::wstring path = module_path(L"zeley8.dll");
        ASSERT_FALSE(path.empty()) << "zeley8.dll is not loaded";
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_NE(size, 0u) << "no version resource, error " << GetLastError();
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data_.data()));
    }

    // The string value `name` in the block of the first translation.
    std::wstring string_value(const wchar_t *name)
    {
        struct Translation {
            WORD language, codepage;
        };
        Translation *t = nullptr;
        UINT len = 0;
        if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&t), &len) ||
            len < sizeof *t)
            return L"<no translation>";
        wchar_t key[128];
        swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", t->language, t->codepage, name);
        wchar_t *value = nullptr;
        if (!VerQueryValueW(data_.data(), key, reinterpret_cast<void **>(&value), &len) || value == nullptr)
            return L"<missing>";
        return std::wstring(value);
    }

    std::vector<unsigned char> data_;
};

TEST_F(VersionResource, FixedFileInfo)
{
    VS_FIXEDFILEINFO *info = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void **>(&info), &len));
    ASSERT_GE(len, sizeof *info);
    EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(HIWORD(info->dwFileVersionMS), 2022);
    EXPECT_EQ(LOWORD(info->dwFileVersionMS), 0);
    EXPECT_EQ(HIWORD(info->dwFileVersionLS), 0);
    EXPECT_EQ(LOWORD(info->dwFileVersionLS), 1);
    EXPECT_EQ(info->dwProductVersionMS, info->dwFileVersionMS);
    EXPECT_EQ(info->dwProductVersionLS, info->dwFileVersionLS);
    EXPECT_EQ(info->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(info->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(info->dwFileFlags & info->dwFileFlagsMask, 0u);
}

TEST_F(VersionResource, Translation)
{
    WORD *t = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&t), &len));
    ASSERT_EQ(len, 4u);
    EXPECT_EQ(t[0], 0x0409);  // U.S. English
    EXPECT_EQ(t[1], 1200);    // UTF-16
}

TEST_F(VersionResource, Strings)
{
    EXPECT_EQ(string_value(L"FileVersion"), L"2022,0,0,1");
    EXPECT_EQ(string_value(L"ProductVersion"), L"2022.0.0 (r0x131e93b0)");
    EXPECT_EQ(string_value(L"FileDescription"), L"zeley8.dll is an zelE dynamic library");
    EXPECT_EQ(string_value(L"InternalName"), L"zeley8.dll");
    EXPECT_EQ(string_value(L"OriginalFilename"), L"zeley8.dll");
}

// Resource and version record come from the same release settings.
TEST_F(VersionResource, AgreesWithTheVersionRecord)
{
    const zelLibVersion *v = zeleGetLibVersion();
    ASSERT_NE(v, nullptr);
    const std::string text(v->version);
    EXPECT_EQ(string_value(L"ProductVersion"), std::wstring(text.begin(), text.end()));

    VS_FIXEDFILEINFO *info = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void **>(&info), &len));
    EXPECT_EQ(HIWORD(info->dwFileVersionMS), v->major);
    EXPECT_EQ(LOWORD(info->dwFileVersionMS), v->minor);
    EXPECT_EQ(HIWORD(info->dwFileVersionLS), v->update);
    wchar_t fields[64];
    swprintf(fields, 64, L"%d,%d,%d,%d", v->major, v->minor, v->update, LOWORD(info->dwFileVersionLS));
    EXPECT_EQ(string_value(L"FileVersion"), fields);
}

} // namespace
