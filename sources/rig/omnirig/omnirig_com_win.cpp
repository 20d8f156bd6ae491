#include "sources/rig/omnirig/omnirig_com_win.h"

#include <windows.h>
#include <ocidl.h>
#include <oleauto.h>
#include <tlhelp32.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>

#include "base/error_text_win.h"
#include "sources/rig/omnirig/omnirig_server_name.h"

namespace {

// OmniRig's class, and the interface its change events come through. Nothing else of OmniRig's
// is looked up in the registry (no ProgID, no type library): its dispatch ids below are fixed.
const CLSID kOmnirigClass = {0x0839E8C6, 0xED30, 0x4950,
                             {0x80, 0x87, 0x96, 0x6F, 0x97, 0x0F, 0x0C, 0xAE}};
const IID kOmnirigEvents = {0x2219175F, 0xE561, 0x47E7,
                            {0xAD, 0x17, 0x73, 0xC4, 0xD8, 0x89, 0x1A, 0xA1}};
const wchar_t kOmnirigServerKey[] = L"CLSID\\{0839E8C6-ED30-4950-8087-966F970F0CAE}\\LocalServer32";
// OmniRig is a 32-bit program, so its installer registers the class in the 32-bit view of the
// registry, which a 64-bit program does not see unless it asks; a build of it registered by a
// 64-bit installer would be in the 64-bit view.
const REGSAM kRegistryViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};

// Dispatch ids of OmniRig's automation interfaces.
constexpr DISPID kRig1 = 3;  // Rig2 is the next
constexpr DISPID kRigType = 1;
constexpr DISPID kStatus = 6;
constexpr DISPID kFreq = 8;
constexpr DISPID kFreqA = 9;
constexpr DISPID kMode = 18;
constexpr DISPID kStatusChange = 3;
constexpr DISPID kParamsChange = 4;

// Whether a COM thread is running, from its start until it has returned from every call to
// OmniRig; and an event set while none is, which a new run waits on. Both change together under
// the lock, so that the event never says idle while a thread runs.
struct ThreadGate {
    std::mutex lock;
    bool busy = false;
    HANDLE idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // lives as long as the process
};

ThreadGate& threadGate() {
    static ThreadGate gate;
    return gate;
}

bool takeThreadGate() {
    ThreadGate& gate = threadGate();
    std::lock_guard<std::mutex> hold(gate.lock);
    if (gate.busy) return false;
    gate.busy = true;
    ResetEvent(gate.idle);
    return true;
}

void releaseThreadGate() {
    ThreadGate& gate = threadGate();
    std::lock_guard<std::mutex> hold(gate.lock);
    gate.busy = false;
    SetEvent(gate.idle);
}

std::string hresultText(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(hr));
    return "error " + std::string(code) + ", " +
           describeSystemError(static_cast<unsigned long>(hr));
}

// The errors of a call whose server has gone: OmniRig was closed (or ended) under us.
bool serverGone(HRESULT hr) {
    switch (hr) {
        case RPC_E_DISCONNECTED:
        case RPC_E_SERVER_DIED:
        case RPC_E_SERVER_DIED_DNE:
        case CO_E_OBJNOTCONNECTED:
        case HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE):
        case HRESULT_FROM_WIN32(RPC_S_CALL_FAILED):
        case HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE):
            return true;
        default:
            return false;
    }
}

// The file name of the program OmniRig's class starts, from the first registry view that
// registers it; empty when neither does.
std::wstring omnirigExeName() {
    for (const REGSAM view : kRegistryViews) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kOmnirigServerKey, 0, KEY_QUERY_VALUE | view, &key) !=
            ERROR_SUCCESS) {
            continue;
        }
        wchar_t value[MAX_PATH * 2] = {};
        DWORD size = sizeof value;
        // A REG_EXPAND_SZ value comes expanded, as REG_SZ.
        const LONG read =
            RegGetValueW(key, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, value, &size);
        RegCloseKey(key);
        if (read == ERROR_SUCCESS) return localServerExeName(value);
    }
    return {};
}

// How long an OmniRig process has been running before it is taken to have registered its class:
// asked for earlier, COM would find no class yet and start a second OmniRig, and two OmniRigs
// fight over the radio's port.
constexpr ULONGLONG kOmnirigSettleMilliseconds = 3000;

// Milliseconds since the process started. A process whose start cannot be told (another
// account's, or a clock set back since) counts as long settled: waiting on it would wait for ever.
ULONGLONG processAgeMilliseconds(DWORD id) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) return ULLONG_MAX;
    FILETIME created = {}, exited = {}, kernel = {}, user = {};
    const BOOL timed = GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    if (!timed) return ULLONG_MAX;
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG from = (ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    const ULONGLONG to = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return to > from ? (to - from) / 10000 : ULLONG_MAX;
}

// Whether a process of the program OmniRig's class starts has been running long enough to be
// asked: looked for by the file name its registration gives, so that finding out starts nothing.
bool omnirigRunning() {
    const std::wstring exe = omnirigExeName();
    if (exe.empty()) return false;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry)) {
        found = sameExeName(entry.szExeFile, exe) &&
                processAgeMilliseconds(entry.th32ProcessID) >= kOmnirigSettleMilliseconds;
    }
    CloseHandle(snapshot);
    return found;
}

HRESULT getProperty(IDispatch* object, DISPID id, VARTYPE type, VARIANT& value) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT raw;
    VariantInit(&raw);
    VariantInit(&value);
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                &raw, nullptr, nullptr);
    if (SUCCEEDED(hr)) hr = VariantChangeType(&value, &raw, 0, type);
    VariantClear(&raw);
    return hr;
}

// Receives OmniRig's events on the COM thread, while it pumps messages, and only notes that
// the radio changed: the properties are read after the event has returned, never inside it.
struct EventSink final : IDispatch {
    std::atomic<ULONG> references{1};
    int rig = 1;
    bool changed = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kOmnirigEvents) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        if ((id != kParamsChange && id != kStatusChange) || params == nullptr) return S_OK;
        // The radio's number is the first argument, the last in the array.
        if (params->cArgs < 1) return S_OK;
        VARIANT number;
        VariantInit(&number);
        if (SUCCEEDED(VariantChangeType(&number, &params->rgvarg[params->cArgs - 1], 0, VT_I4)) &&
            number.lVal == rig) {
            changed = true;
        }
        return S_OK;
    }
};

struct Session {
    OmnirigMailbox& mail;
    IDispatch* omnirig = nullptr;
    IDispatch* rig = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    EventSink* sink = nullptr;

    void post(const std::function<void(OmnirigMailbox&)>& change) {
        {
            std::lock_guard<std::mutex> hold(mail.lock);
            change(mail);
        }
        SetEvent(mail.news);
    }
    void end(RigSetUpEnd how, const std::string& why) {
        post([&](OmnirigMailbox& m) {
            m.ended = true;
            m.end = how;
            m.why = why;
        });
    }
    // How a failed call ends the session: OmniRig gone, or a call that failed otherwise.
    void failed(const char* what, HRESULT hr) {
        if (serverGone(hr)) {
            end(RigSetUpEnd::kProgramClosed, "OmniRig was closed (" + hresultText(hr) + ")");
        } else {
            end(RigSetUpEnd::kFailed, std::string(what) + " failed (" + hresultText(hr) + ")");
        }
    }

    bool connect() {
        if (!mail.mayStartProgram && !omnirigRunning()) {
            end(RigSetUpEnd::kProgramClosed, "no OmniRig process is running");
            return false;
        }
        HRESULT hr = CoCreateInstance(kOmnirigClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                      reinterpret_cast<void**>(&omnirig));
        if (hr == REGDB_E_CLASSNOTREG) {
            end(RigSetUpEnd::kNotInstalled, "its COM class is not registered on this PC");
            return false;
        }
        if (FAILED(hr)) {
            omnirig = nullptr;
            end(RigSetUpEnd::kNotReachable,
                "OmniRig could not be reached (" + hresultText(hr) + ")");
            return false;
        }
        VARIANT value;
        hr = getProperty(omnirig, kRig1 + mail.rig - 1, VT_DISPATCH, value);
        if (FAILED(hr) || value.pdispVal == nullptr) {
            VariantClear(&value);
            failed(mail.rig == 2 ? "Rig2" : "Rig1", FAILED(hr) ? hr : E_POINTER);
            return false;
        }
        rig = value.pdispVal;
        rig->AddRef();
        VariantClear(&value);
        listen();
        return true;
    }

    // The change events, where OmniRig offers them; without them the interval's reads remain.
    void listen() {
        IConnectionPointContainer* points = nullptr;
        if (FAILED(omnirig->QueryInterface(IID_IConnectionPointContainer,
                                           reinterpret_cast<void**>(&points)))) {
            return;
        }
        if (SUCCEEDED(points->FindConnectionPoint(kOmnirigEvents, &point))) {
            sink = new EventSink;
            sink->rig = mail.rig;
            if (FAILED(point->Advise(sink, &cookie))) {
                cookie = 0;
                point->Release();
                point = nullptr;
            }
        } else {
            point = nullptr;
        }
        points->Release();
        const bool events = cookie != 0;
        post([&](OmnirigMailbox& m) { m.events = events; });
    }

    // One reading of the radio; false, with the session ended, when a call fails or the radio
    // is not online.
    bool read(bool first) {
        OmnirigParams params;
        VARIANT value;
        struct Property {
            DISPID id;
            const char* name;
            int32_t* into;
        };
        int32_t mode = 0;
        const Property properties[] = {{kStatus, "Status", &params.status},
                                       {kFreq, "Freq", &params.freq},
                                       {kFreqA, "FreqA", &params.freqA},
                                       {kMode, "Mode", &mode}};
        for (const Property& p : properties) {
            const HRESULT hr = getProperty(rig, p.id, VT_I4, value);
            if (FAILED(hr)) {
                failed(p.name, hr);
                return false;
            }
            *p.into = value.lVal;
            VariantClear(&value);
        }
        params.mode = static_cast<uint32_t>(mode);
        const OmnirigReading reading = omnirigReadingOf(params);
        if (!reading.online) {
            end(first ? RigSetUpEnd::kNotReachable : RigSetUpEnd::kFailed,
                "Rig " + std::to_string(mail.rig) + " is not online (OmniRig's status " +
                    std::to_string(params.status) + ")");
            return false;
        }
        std::wstring radio;
        if (first) {
            const HRESULT hr = getProperty(rig, kRigType, VT_BSTR, value);
            if (FAILED(hr)) {
                failed("RigType", hr);
                return false;
            }
            if (value.bstrVal != nullptr) radio.assign(value.bstrVal, SysStringLen(value.bstrVal));
            VariantClear(&value);
        }
        post([&](OmnirigMailbox& m) {
            if (first) {
                m.connected = true;
                m.radio = radio;
            }
            m.reading = reading;
            ++m.readings;
        });
        return true;
    }

    // Reads at once after an event, and at the interval whatever comes, which also notices an
    // OmniRig that has gone; until the poller's thread lets go.
    void follow() {
        ULONGLONG next = GetTickCount64() + mail.intervalMs;
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            const DWORD wait = now >= next ? 0 : static_cast<DWORD>(next - now);
            const DWORD woke =
                MsgWaitForMultipleObjectsEx(1, &mail.quit, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (woke == WAIT_OBJECT_0) return;
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (WaitForSingleObject(mail.quit, 0) == WAIT_OBJECT_0) return;
            const bool changed = sink != nullptr && sink->changed;
            if (!changed && GetTickCount64() < next) continue;
            if (sink != nullptr) sink->changed = false;
            if (!read(false)) return;
            next = GetTickCount64() + mail.intervalMs;
        }
    }

    void close() {
        if (point != nullptr) {
            if (cookie != 0) point->Unadvise(cookie);
            point->Release();
        }
        if (rig != nullptr) rig->Release();
        if (omnirig != nullptr) omnirig->Release();
        if (sink != nullptr) sink->Release();
    }
};

DWORD WINAPI comThread(void* parameter) {
    // The thread's own share of the mailbox: it outlives the poller's, whatever OmniRig does.
    std::unique_ptr<std::shared_ptr<OmnirigMailbox>> held(
        static_cast<std::shared_ptr<OmnirigMailbox>*>(parameter));
    OmnirigMailbox& mail = **held;
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(init)) {
        Session{mail}.end(RigSetUpEnd::kFailed,
                          "COM could not be started (" + hresultText(init) + ")");
    } else {
        Session session{mail};
        if (session.connect() && session.read(true)) session.follow();
        session.close();
        CoUninitialize();
    }
    held.reset();
    releaseThreadGate();
    return 0;
}

}  // namespace

OmnirigMailbox::~OmnirigMailbox() {
    if (quit != nullptr) CloseHandle(quit);
    if (news != nullptr) CloseHandle(news);
}

std::shared_ptr<OmnirigMailbox> newOmnirigMailbox(int rig, DWORD intervalMs, bool mayStartProgram) {
    auto mail = std::make_shared<OmnirigMailbox>();
    mail->rig = rig == 2 ? 2 : 1;
    mail->intervalMs = intervalMs == 0 ? 1000 : intervalMs;
    mail->mayStartProgram = mayStartProgram;
    mail->quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    mail->news = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (mail->quit == nullptr || mail->news == nullptr) return nullptr;
    return mail;
}

OmnirigStart startOmnirigThread(const std::shared_ptr<OmnirigMailbox>& mailbox, HANDLE stop,
                                DWORD waitMs) {
    // A run that follows a stopped one (a Save, a wake) starts while the old thread is still
    // letting go of OmniRig: that takes moments, and is waited for; a call that hangs is not.
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    while (!takeThreadGate()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return OmnirigStart::kBusy;
        // Without the idle event (Windows gave none), looked at again every 50 ms.
        const HANDLE idle = threadGate().idle;
        const HANDLE waits[2] = {stop, idle};
        DWORD left = static_cast<DWORD>(deadline - now);
        if (idle == nullptr) left = std::min<DWORD>(left, 50);
        const DWORD woke = WaitForMultipleObjects(idle != nullptr ? 2 : 1, waits, FALSE, left);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) return OmnirigStart::kStopped;
    }
    auto* share = new std::shared_ptr<OmnirigMailbox>(mailbox);
    const HANDLE thread = CreateThread(nullptr, 0, comThread, share, 0, nullptr);
    if (thread == nullptr) {
        delete share;
        releaseThreadGate();
        return OmnirigStart::kFailed;
    }
    // Never joined: a call that hangs in OmniRig must not hold anyone who would wait for it.
    CloseHandle(thread);
    return OmnirigStart::kStarted;
}
