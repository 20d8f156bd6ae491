/*
 * Checks two small text helpers: folderOf cuts a path after its last separator, so a file name can
 * be appended directly, and endpointText joins host and port.
 */
#include "base/endpoint_text.h"
#include "base/path_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PathText, FolderKeepsItsLastSeparator) {
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
    };
    // Both slashes count, even mixed in one path; a bare file name gives an empty folder.
    const Case cases[] = {
        {L"C:\\Users\\op\\AppData\\Roaming\\Vantrel\\settings.ini", L"C:\\Users\\op\\AppData\\Roaming\\Vantrel\\"},
        {L"C:/Vantrel/settings.ini", L"C:/Vantrel/"},
        {L"D:\\stick/Vantrel\\Vantrel.exe", L"D:\\stick/Vantrel\\"},
        {L"settings.ini", L""},
        {L"", L""},
        {L"C:\\", L"C:\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
}

TEST(EndpointText, HostColonPort) {
    EXPECT_EQ(endpointText("127.0.0.1", 7809), "127.0.0.1:7809");
    // An empty host stays empty and gets no default.
    EXPECT_EQ(endpointText("", 12060), ":12060");
}

}  // namespace
