// The end-to-end tests' notification area: owns a window of the tray's class in the test
// prefix, so that what a program hands Shell_NotifyIconW reaches it, and writes each request
// as one JSON line to the file named on its command line. Wine's shell32 sends the request to
// the first top-level window of class "Shell_TrayWnd" as WM_COPYDATA: dwData the NIM_ message,
// lpData its own fixed layout of the icon data (TrayData below), followed by the icon's bits.
// Wine's explorer owns such a window too; this one is made topmost so that it is found first,
// and it says "ready" only once the shell's own lookup finds it.
// Usage: vantrel_tray_watch <output file>; runs until it is ended.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

// The layout Wine 8's shell32 passes (its struct notify_data): sizes fixed for every bitness.
struct TrayData {
    LONG hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    UINT uTimeout;
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
    GUID guidItem;
    UINT width;
    UINT height;
    UINT planes;
    UINT bpp;
};
static_assert(sizeof(TrayData) == 960, "the layout Wine passes");

HANDLE output = INVALID_HANDLE_VALUE;
HWND trayWindow = nullptr;

// A JSON string of at most units UTF-16 units, up to the first terminator; everything outside
// printable ASCII as \u escapes, so a surrogate pair stays two escapes Python joins again.
std::string jsonText(const WCHAR* text, size_t units) {
    std::string out = "\"";
    for (size_t i = 0; i < units && text[i] != 0; ++i) {
        const unsigned c = text[i];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
    }
    return out + "\"";
}

void writeLine(const std::string& line) {
    const std::string whole = line + "\n";
    DWORD written = 0;
    WriteFile(output, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
}

std::string requestLine(ULONG_PTR message, const TrayData& data) {
    std::string line = "{\"event\":\"request\",\"ms\":" + std::to_string(GetTickCount64()) +
                       ",\"message\":" + std::to_string(message) +
                       ",\"id\":" + std::to_string(data.uID) +
                       ",\"flags\":" + std::to_string(data.uFlags);
    if (data.uFlags & NIF_TIP) line += ",\"tip\":" + jsonText(data.szTip, 128);
    if (data.uFlags & NIF_INFO) {
        line += ",\"info_title\":" + jsonText(data.szInfoTitle, 64) +
                ",\"info\":" + jsonText(data.szInfo, 256) +
                ",\"info_flags\":" + std::to_string(data.dwInfoFlags);
    }
    return line + "}";
}

LRESULT CALLBACK trayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (copy == nullptr || copy->cbData < sizeof(TrayData) || copy->lpData == nullptr) {
            writeLine("{\"event\":\"short\",\"bytes\":" +
                      std::to_string(copy ? copy->cbData : 0) + "}");
            return FALSE;
        }
        writeLine(requestLine(copy->dwData, *static_cast<const TrayData*>(copy->lpData)));
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// True once the lookup Wine's Shell_NotifyIconW makes finds this window.
bool foundFirst() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (FindWindowExW(nullptr, nullptr, L"Shell_TrayWnd", nullptr) == trayWindow) return true;
        SetWindowPos(trayWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        Sleep(100);
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrel_tray_watch <output file>\n");
        return 1;
    }
    output = CreateFileW(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) return 2;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = trayProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"Shell_TrayWnd";
    if (!RegisterClassW(&windowClass)) return 2;
    trayWindow = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                 L"Shell_TrayWnd", nullptr, WS_POPUP, 0, 0, 0, 0, nullptr,
                                 nullptr, windowClass.hInstance, nullptr);
    if (trayWindow == nullptr) return 2;
    if (!foundFirst()) {
        writeLine("{\"event\":\"not found first\"}");
        return 3;
    }
    writeLine("{\"event\":\"ready\"}");
    // A program whose icon went to another tray before this one was there adds it again here.
    PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
