#include "app/diagnostic_report_win.h"

#include <windows.h>

#include <string>

#include "app/app_state_win.h"
#include "app/diagnostic_report.h"
#include "app/source_table_win.h"
#include "app/tray_win.h"
#include "base/error_text_win.h"
#include "base/path_text.h"
#include "base/text_convert.h"
#include "base/win_handles_win.h"
#include "posting/post_history.h"
#include "settings/settings.h"
#include "system/log_win.h"
#include "ui/control_ids.h"
#include "ui/control_text_win.h"
#include "update/version.h"

namespace {

// Reports of one second get -2, -3, ... up to this; a folder that refuses them all is full of
// reports already, or not writable.
constexpr int kMostReportsASecond = 99;
// The log never passes 2 MiB; this leaves room without reading a stranger's huge file whole.
constexpr DWORD kMostLogBytes = 4 * 1024 * 1024;

std::string buildText() {
    std::string text = "64-bit, GCC " __VERSION__;
#ifdef NDEBUG
    text += ", optimised";
#else
    text += ", debug";
#endif
    return text + ", service " + wideToUtf8(kCorvantaServiceUrl);
}

// What Windows says it is, not what the manifest lets GetVersionEx say, and Wine's version
// when it runs under Wine (which answers for the Windows it plays).
std::string windowsText() {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    using WineVersionFn = const char*(CDECL*)();
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return "unknown";
    const auto getVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    std::string text = "unknown";
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (getVersion != nullptr && getVersion(&info) == 0) {
        text = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) +
               " build " + std::to_string(info.dwBuildNumber);
        if (info.szCSDVersion[0] != L'\0') text += " " + wideToUtf8(info.szCSDVersion);
    }
    const auto wineVersion = reinterpret_cast<WineVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (wineVersion != nullptr) text += std::string(" (Wine ") + wineVersion() + ")";
    return text;
}

// The whole file, or nothing when there is none; shared, as the log writer keeps it open.
std::string readWholeFile(const std::wstring& path) {
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return std::string();
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.handle, &size)) return std::string();
    std::string data;
    // The end of a file past the limit holds the newest lines.
    if (size.QuadPart > kMostLogBytes) {
        LARGE_INTEGER from = {};
        from.QuadPart = size.QuadPart - kMostLogBytes;
        SetFilePointerEx(file.handle, from, nullptr, FILE_BEGIN);
        size.QuadPart = kMostLogBytes;
    }
    data.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!data.empty() && !ReadFile(file.handle, &data[0], static_cast<DWORD>(data.size()), &read,
                                   nullptr)) {
        return std::string();
    }
    data.resize(read);
    return data;
}

std::vector<ReportSourceLine> sourceLines() {
    std::vector<ReportSourceLine> lines;
    HWND window = appState.controls.window;
    for (int row = 0; row < kSourceCount; ++row) {
        const SourceTableRow& source = kSourceTable[row];
        // The demo source has no label of its own: it writes the UDP receiver's.
        const std::string state =
            row == kSourceDemo ? (sourceRunning(kSourceDemo) ? "on" : "off")
                               : wideToUtf8(readWindowText(GetDlgItem(window, source.labelId)));
        lines.push_back({wideToUtf8(source.name), state});
    }
    return lines;
}

DiagnosticReportInput gatherInput() {
    DiagnosticReportInput in;
    in.created = localLogTime();
    in.version = wideToUtf8(kAppVersionText);
    in.build = buildText();
    in.windows = windowsText();
    in.settings = &appState.settings;
    in.sources = sourceLines();
    for (PostTarget t : kPostTargets) in.posts[t] = postResultsOf(appState.postHistory, t);
    in.logLines = lastLogLines(readWholeFile(appState.log.oldPath),
                               readWholeFile(appState.log.path), kReportLogLines);
    return in;
}

// Writes the report under the first free name of its second; the path written, or empty with
// why it failed.
std::wstring writeReport(const std::wstring& folder, const LogTime& created,
                         const std::string& text, std::string& why) {
    for (int nth = 1; nth <= kMostReportsASecond; ++nth) {
        const std::wstring path = folder + reportFileName(created, nth);
        // Never over an earlier report: it may be the one already sent.
        const FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            why = describeSystemError(error);
            return std::wstring();
        }
        DWORD written = 0;
        if (!WriteFile(file.handle, text.data(), static_cast<DWORD>(text.size()), &written,
                       nullptr) ||
            written != text.size()) {
            why = describeSystemError(GetLastError());
            return std::wstring();
        }
        return path;
    }
    why = "every name for this second is taken";
    return std::wstring();
}

}  // namespace

void saveDiagnosticReportCommand() {
    std::wstring folder = logFolder();
    if (folder.empty()) folder = folderOf(appState.settingsFilePath);
    const DiagnosticReportInput input = gatherInput();
    std::string why;
    const std::wstring path =
        writeReport(folder, input.created, composeDiagnosticReport(input), why);
    HWND window = appState.controls.window;
    if (path.empty()) {
        logEvent("Diagnostic report not saved in " + wideToUtf8(folder) + ": " + why);
        const std::wstring text = L"The diagnostic report could not be saved in\n" + folder +
                                  L"\n\n" + utf8ToWide(why);
        MessageBoxW(appState.mainWindow.load(), text.c_str(), L"Vantrel", MB_OK | MB_ICONWARNING);
        return;
    }
    logEvent(L"Diagnostic report saved: " + path);
    const std::wstring name = path.substr(folder.size());
    setControlText(GetDlgItem(window, kIdReportStatus), L"Saved " + name + L" in the log folder");
    openLogFolder();
}
