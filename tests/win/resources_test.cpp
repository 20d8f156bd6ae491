// The resources built into Vantrel.exe: icon 101, the version block and the manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "vantrel_version.h"

namespace {

#pragma pack(push, 2)
// Reads the icon group, version block and manifest out of the built Vantrel.exe without running
// it. Module maps the program as data and resourceBytes copies one resource out of it, which the
// icon and manifest tests then examine; the version test goes by the file's path through the
// version functions instead. The two packed structs lay the icon group's bytes out as a header
// followed directly by its entries.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    // With 2-byte packing the whole entry takes 14 bytes. Default alignment would pad it to 16,
    // and every entry after the first would be read from the wrong place.
    DWORD bytesInRes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

std::wstring programPath() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    // The program is looked for beside the test executable: from C:\out\tests.exe the first 7
    // characters, up to and including the last separator, are kept and the name is added.
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"Vantrel.exe";
}

struct Module {
    // Mapped as data, so none of the program's code runs. The handle is null when the file cannot
    // be loaded, which each test checks first.
    HMODULE handle = LoadLibraryExW(programPath().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ~Module() {
        if (handle) FreeLibrary(handle);
    }
};

std::string resourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC info = FindResourceW(module, name, type);
    // A resource that is not there gives an empty string, which the callers' checks then fail on.
    if (!info) return std::string();
    HGLOBAL data = LoadResource(module, info);
    // The locked bytes belong to the mapped module; the copy stays valid after it is freed.
    return std::string(static_cast<const char*>(LockResource(data)), SizeofResource(module, info));
}

TEST(Resources, IconHasFourImagesAt32BitsPerPixel) {
    Module program;
    ASSERT_NE(program.handle, nullptr);
    const std::string group = resourceBytes(program.handle, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    ASSERT_GE(group.size(), sizeof(GroupIconHeader));
    const auto* header = reinterpret_cast<const GroupIconHeader*>(group.data());
    ASSERT_EQ(header->count, 4);
    std::vector<int> sizes;
    for (int i = 0; i < header->count; ++i) {
        const auto* entry = reinterpret_cast<const GroupIconEntry*>(
            group.data() + sizeof(GroupIconHeader) + i * sizeof(GroupIconEntry));
        // The width is one byte, so 256 does not fit and is stored as 0.
        sizes.push_back(entry->width == 0 ? 256 : entry->width);
        EXPECT_EQ(entry->bitCount, 32);
    }
    EXPECT_EQ(sizes, (std::vector<int>{256, 48, 32, 16}));
}

TEST(Resources, VersionBlockNamesTheProduct) {
    const std::wstring path = programPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // VerQueryValueW hands back pointers into block, which must therefore outlive fixed and
    // product.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The version written once, in project(VERSION), reaches the version block.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(VANTREL_VERSION_MINOR, VANTREL_VERSION_MAJOR));
    // MAKELONG takes the low word first, so the patch number goes in the high word: version 2.5.3
    // gives 0x00020005 above and 0x00030000 here.
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, VANTREL_VERSION_PATCH));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(VANTREL_VERSION_MINOR, VANTREL_VERSION_MAJOR));
    wchar_t* product = nullptr;
    // The path names the string table by language 0409 (US English) and code page 04b0 (Unicode);
    // a table under another pair would not be found.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\ProductName",
                               reinterpret_cast<void**>(&product), &length));
    EXPECT_STREQ(product, L"Vantrel");
}

TEST(Resources, ManifestAsksForCommonControls6AndSystemDpi) {
    Module program;
    ASSERT_NE(program.handle, nullptr);
    // Number 1 is the id under which Windows looks for a program's own manifest.
    const std::string manifest = resourceBytes(program.handle, MAKEINTRESOURCEW(1), RT_MANIFEST);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    // Only the value and closing tag are matched, so attributes in the opening tag do not matter.
    EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
    EXPECT_NE(manifest.find(">system</dpiAwareness>"), std::string::npos);
    for (const char* os : {"35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                           "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
        EXPECT_NE(manifest.find(os), std::string::npos) << os;
    }
}

}  // namespace
