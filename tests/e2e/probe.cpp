// The end-to-end tests' remote control: finds Vantrel's main window from another process
// and reads or drives its controls by id, its dialogs and its tray messages.
// Usage: vantrel_probe <command> [arguments]; prints UTF-8, exits 0 on success, 2 when the
// window or control is not there, 1 on a usage error, 3 when a message to the window was not
// answered (it timed out or the window went away): what was printed then is no answer.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const UINT kTrayMessage = WM_APP + 1;
const UINT kTimeoutMs = 3000;

std::string utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size,
                        nullptr, nullptr);
    return out;
}

// Escapes a text so that one control is always one line.
std::string escaped(const std::wstring& text) {
    std::string out;
    for (char c : utf8(text)) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

void print(const std::string& line) {
    fwrite(line.data(), 1, line.size(), stdout);
    fputc('\n', stdout);
}

HWND mainWindow() { return FindWindowW(L"VantrelWndClass", nullptr); }

// Set by any message the window did not answer. A hung window must not read as an empty text
// or an unticked box, so the probe then exits 3 whatever it printed.
bool unanswered = false;

bool sendTimed(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs,
               DWORD_PTR& result) {
    if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, timeoutMs,
                            &result)) {
        return true;
    }
    fprintf(stderr, "message %u to the window not answered (error %lu)\n", message,
            static_cast<unsigned long>(GetLastError()));
    unanswered = true;
    return false;
}

std::wstring windowText(HWND window) {
    DWORD_PTR length = 0;
    if (!sendTimed(window, WM_GETTEXTLENGTH, 0, 0, kTimeoutMs, length)) return std::wstring();
    std::vector<wchar_t> buffer(length + 2, L'\0');
    DWORD_PTR copied = 0;
    sendTimed(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
              kTimeoutMs, copied);
    return std::wstring(buffer.data());
}

std::wstring className(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

LRESULT send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    sendTimed(window, message, wParam, lParam, kTimeoutMs, result);
    return static_cast<LRESULT>(result);
}

RECT clientRectIn(HWND control, HWND parent) {
    RECT r = {};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string rectText(const RECT& r) {
    char buffer[96];
    snprintf(buffer, sizeof(buffer), "%ld %ld %ld %ld", r.left, r.top, r.right - r.left,
             r.bottom - r.top);
    return buffer;
}

struct Listing {
    HWND parent;
    std::vector<HWND> children;
};

BOOL CALLBACK collectChild(HWND child, LPARAM data) {
    Listing* listing = reinterpret_cast<Listing*>(data);
    if (GetParent(child) == listing->parent) listing->children.push_back(child);
    return TRUE;
}

std::vector<HWND> directChildren(HWND parent) {
    Listing listing{parent, {}};
    EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&listing));
    return listing.children;
}

// One line per control: handle, class, id, visible, x y w h, style, text.
void printControls(HWND parent) {
    for (HWND child : directChildren(parent)) {
        char head[160];
        snprintf(head, sizeof(head), "%llu\t", static_cast<unsigned long long>(
                                                   reinterpret_cast<uintptr_t>(child)));
        std::string line = head + utf8(className(child));
        snprintf(head, sizeof(head), "\t%d\t%d\t", GetDlgCtrlID(child),
                 IsWindowVisible(child) ? 1 : 0);
        line += head + rectText(clientRectIn(child, parent));
        snprintf(head, sizeof(head), "\t%08lx\t%08lx\t",
                 static_cast<unsigned long>(GetWindowLongW(child, GWL_STYLE)),
                 static_cast<unsigned long>(GetWindowLongW(child, GWL_EXSTYLE)));
        line += head + escaped(windowText(child));
        print(line);
    }
}

struct DialogSearch {
    DWORD process;
    std::vector<HWND> found;
};

BOOL CALLBACK collectDialog(HWND window, LPARAM data) {
    DialogSearch* search = reinterpret_cast<DialogSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && IsWindowVisible(window) && className(window) == L"#32770")
        search->found.push_back(window);
    return TRUE;
}

std::vector<HWND> dialogsOfVantrel(HWND main) {
    DialogSearch search{0, {}};
    GetWindowThreadProcessId(main, &search.process);
    EnumWindows(collectDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK printTopLevel(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const size_t children = directChildren(window).size();
    print(std::to_string(process) + "\t" + utf8(className(window)) + "\t" +
          (IsWindowVisible(window) ? "1" : "0") + "\t" + std::to_string(children) + "\t" +
          escaped(windowText(window)));
    return TRUE;
}

HWND findMenuWindow() { return FindWindowW(L"#32768", nullptr); }

// The rectangle a combo box covers when dropped down (its full created height), in the
// main window's client coordinates: the closed combo's own rectangle does not show it.
void printDroppedRect(HWND main, HWND combo) {
    RECT r = {};
    DWORD_PTR result = 0;
    sendTimed(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r), kTimeoutMs, result);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
    print(rectText(r));
}

int usage() {
    fprintf(stderr,
            "commands: find | ready | title | shown | clientrect | text ID | settext ID TEXT | check ID | "
            "visible ID | rect ID | click ID | tab N | curtab | combo ID | comboselect ID N | "
            "passwordchar ID | droppedrect ID | children | dialogs | dlgclick ID | "
            "dlgcommand ID | tray LPARAM | traydelete | taskbarcreated | close | minimize | menu | "
            "menuchoose N | pid | sendclick ID | watch ID SECONDS CHANGES | answertime | "
            "power EVENT\n");
    return 1;
}

int intArg(const std::vector<std::wstring>& args, size_t index) {
    return index < args.size() ? _wtoi(args[index].c_str()) : 0;
}

// Follows the text of the main window's control with this id, sampling it every 20 ms in this
// one process (a probe started per sample would see a few samples a second on a busy machine),
// and prints one line per text it shows: milliseconds since the watch began when it was first
// seen, a tab, when the sample before it was taken (the change came between the two; a busy
// machine can leave the probe without a sample for a long while), a tab, the text. Ends after
// the given seconds or once it has printed the given number of lines.
int watchText(HWND main, int id, int seconds, int changes) {
    HWND label = GetDlgItem(main, id);
    if (!label) return 2;
    const ULONGLONG started = GetTickCount64();
    const ULONGLONG end = started + static_cast<ULONGLONG>(seconds) * 1000;
    std::wstring last;
    int printed = 0;
    ULONGLONG sampledBefore = 0;
    // One WM_GETTEXT into a buffer that fits any label: asking for the length first could
    // meet a change in between and cut the new text.
    std::vector<wchar_t> buffer(4096);
    while (GetTickCount64() < end && printed < changes) {
        std::fill(buffer.begin(), buffer.end(), L'\0');
        DWORD_PTR copied = 0;
        if (!sendTimed(label, WM_GETTEXT, buffer.size() - 1,
                       reinterpret_cast<LPARAM>(buffer.data()), kTimeoutMs, copied)) {
            return 3;
        }
        const std::wstring text(buffer.data());
        const ULONGLONG sampled = GetTickCount64() - started;
        if (printed == 0 || text != last) {
            print(std::to_string(sampled) + "\t" + std::to_string(sampledBefore) + "\t" +
                  escaped(text));
            fflush(stdout);
            last = text;
            ++printed;
        }
        sampledBefore = sampled;
        Sleep(20);
    }
    return 0;
}

// Dialog controls found by their text, for controls without an id of their own (the task
// dialog's verification check box has id 0, like its static texts):
//   dlgclicktext TEXT  clicks the first control of an open dialog whose text is TEXT;
//   dlgchecktext TEXT  prints its BM_GETCHECK state.
// Returns -1 when the command is not one of these.
int runDialogTextCommand(HWND main, const std::vector<std::wstring>& args) {
    if (args[0] != L"dlgclicktext" && args[0] != L"dlgchecktext") return -1;
    if (args.size() < 2) return 1;
    for (HWND dialog : dialogsOfVantrel(main)) {
        for (HWND child : directChildren(dialog)) {
            if (windowText(child) != args[1]) continue;
            if (args[0] == L"dlgclicktext") {
                PostMessageW(child, BM_CLICK, 0, 0);
            } else {
                print(std::to_string(send(child, BM_GETCHECK)));
            }
            return 0;
        }
    }
    return 2;
}

int runCommand(const std::vector<std::wstring>& args) {
    if (args.empty()) return usage();
    const std::wstring& command = args[0];
    if (command == L"windows") {
        // Every top-level window of the desktop: process, class, visible, children, title.
        EnumWindows(printTopLevel, 0);
        return 0;
    }
    HWND main = mainWindow();
    if (!main) return 2;
    if (command == L"find") {
        print("found");
        return 0;
    }
    // The window is findable while WM_CREATE still builds its controls; a message sent from
    // another thread is only answered once the window's thread pumps again, after creation.
    if (command == L"ready") {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &result)) return 2;
        print("ready");
        return 0;
    }
    // How long the window's thread takes to answer a sent message, in milliseconds, measured
    // here so that starting this tool under Wine does not count; 2 when no answer comes
    // within a second.
    if (command == L"answertime") {
        LARGE_INTEGER frequency, before, after;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&before);
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result)) return 2;
        QueryPerformanceCounter(&after);
        print(std::to_string((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart));
        return 0;
    }
    if (command == L"pid") {
        DWORD process = 0;
        GetWindowThreadProcessId(main, &process);
        print(std::to_string(process));
        return 0;
    }
    if (command == L"title") {
        print(escaped(windowText(main)));
        return 0;
    }
    if (command == L"shown") {
        print(IsWindowVisible(main) ? "1" : "0");
        return 0;
    }
    if (command == L"clientrect") {
        // The window's client area in screen coordinates (no frame: without a window manager
        // the caption is not drawn).
        RECT r = {};
        GetClientRect(main, &r);
        MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&r), 2);
        print(rectText(r));
        return 0;
    }
    if (command == L"children") {
        printControls(main);
        return 0;
    }
    if (command == L"tray") {
        PostMessageW(main, kTrayMessage, 1, intArg(args, 1));
        return 0;
    }
    // The shell forgetting the icon (as when Explorer restarts) and announcing itself again.
    if (command == L"traydelete") {
        NOTIFYICONDATAW data = {};
        data.cbSize = sizeof(data);
        data.hWnd = main;
        data.uID = 1;
        return Shell_NotifyIconW(NIM_DELETE, &data) ? 0 : 2;
    }
    // A power event (PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC, ...) as Windows sends it to every
    // top-level window: sent, with no data, the answer printed once the window has handled it.
    if (command == L"power") {
        if (args.size() < 2) return usage();
        DWORD_PTR result = 0;
        if (!sendTimed(main, WM_POWERBROADCAST, static_cast<WPARAM>(intArg(args, 1)), 0, 60000,
                       result)) {
            return 3;
        }
        print(std::to_string(result));
        return 0;
    }
    if (command == L"taskbarcreated") {
        PostMessageW(main, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        return 0;
    }
    if (command == L"close") {
        PostMessageW(main, WM_CLOSE, 0, 0);
        return 0;
    }
    if (command == L"minimize") {
        PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return 0;
    }
    if (command == L"tab") {
        HWND tabs = GetDlgItem(main, 1000);
        if (!tabs) return 2;
        send(tabs, TCM_SETCURFOCUS, intArg(args, 1), 0);
        return 0;
    }
    if (command == L"curtab") {
        HWND tabs = GetDlgItem(main, 1000);
        if (!tabs) return 2;
        print(std::to_string(send(tabs, TCM_GETCURSEL)));
        return 0;
    }
    if (command == L"dialogs") {
        // One block per dialog: "dialog<TAB>title", then its controls.
        for (HWND dialog : dialogsOfVantrel(main)) {
            print("dialog\t" + escaped(windowText(dialog)));
            printControls(dialog);
        }
        return 0;
    }
    if (const int rc = runDialogTextCommand(main, args); rc >= 0) return rc;
    if (command == L"watch") {
        if (args.size() < 4) return usage();
        return watchText(main, intArg(args, 1), intArg(args, 2), intArg(args, 3));
    }
    if (command == L"dlgclick" || command == L"dlgcommand") {
        std::vector<HWND> dialogs = dialogsOfVantrel(main);
        if (dialogs.empty()) return 2;
        const int id = intArg(args, 1);
        if (command == L"dlgcommand") {
            PostMessageW(dialogs[0], WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            return 0;
        }
        for (HWND dialog : dialogs) {
            for (HWND child : directChildren(dialog)) {
                if (GetDlgCtrlID(child) == id) {
                    PostMessageW(child, BM_CLICK, 0, 0);
                    return 0;
                }
            }
        }
        return 2;
    }
    if (command == L"menu") {
        // Menus live in their owner process, so only whether one is open can be seen here.
        HWND menu = findMenuWindow();
        if (!menu || !IsWindowVisible(menu)) return 2;
        print("open");
        return 0;
    }
    if (command == L"menuchoose") {
        // Presses Down N times (the first press highlights the first item) and then Enter.
        HWND menu = findMenuWindow();
        if (!menu || !IsWindowVisible(menu)) return 2;
        for (int i = 0; i < intArg(args, 1); ++i) {
            PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        }
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
        return 0;
    }

    if (args.size() < 2) return usage();
    HWND control = GetDlgItem(main, intArg(args, 1));
    if (!control) return 2;
    if (command == L"text") {
        print(escaped(windowText(control)));
    } else if (command == L"settext") {
        std::wstring text = args.size() > 2 ? args[2] : std::wstring();
        send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    } else if (command == L"check") {
        print(std::to_string(send(control, BM_GETCHECK)));
    } else if (command == L"visible") {
        print(IsWindowVisible(control) ? "1" : "0");
    } else if (command == L"rect") {
        print(rectText(clientRectIn(control, main)));
    } else if (command == L"click") {
        PostMessageW(control, BM_CLICK, 0, 0);
    } else if (command == L"sendclick") {
        // Returns once the window has handled the click, so the caller knows it has landed;
        // only for buttons whose handler returns at once (no message box).
        DWORD_PTR result = 0;
        if (!sendTimed(control, BM_CLICK, 0, 0, 30000, result)) return 3;
    } else if (command == L"droppedrect") {
        printDroppedRect(main, control);
    } else if (command == L"passwordchar") {
        print(std::to_string(send(control, EM_GETPASSWORDCHAR)));
    } else if (command == L"combo") {
        // Selected index, then one line per item: data and text.
        const LRESULT count = send(control, CB_GETCOUNT);
        print("selected\t" + std::to_string(send(control, CB_GETCURSEL)));
        for (LRESULT i = 0; i < count; ++i) {
            const LRESULT length = send(control, CB_GETLBTEXTLEN, i);
            std::vector<wchar_t> text(static_cast<size_t>(length > 0 ? length : 0) + 2, L'\0');
            send(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
            print(std::to_string(send(control, CB_GETITEMDATA, i)) + "\t" +
                  escaped(text.data()));
        }
    } else if (command == L"comboselect") {
        // As a user's pick: the selection, then the notification its parent gets for it.
        send(control, CB_SETCURSEL, intArg(args, 2));
        send(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), CBN_SELCHANGE),
             reinterpret_cast<LPARAM>(control));
    } else {
        return usage();
    }
    return 0;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rc = runCommand(std::vector<std::wstring>(argv + 1, argv + argc));
    return rc == 0 && unanswered ? 3 : rc;
}
