// A fake OmniRig for the end-to-end tests: a COM local server of OmniRig's class, with its
// interfaces, dispatch ids and type library (omnirig.idl), registered in the test prefix as
// OmniRig registers itself: in the 32-bit view of the registry only, though the fake itself is
// a 64-bit program. Its two radios are what the file "omnirig_fake.control" beside the
// exe says, read every 100 ms; a change fires ParamsChange (StatusChange for the status) to
// every client that advised. Lines of the control file, key=value:
//   1.freq, 1.freqa, 1.mode, 1.status, 1.rigtype (and 2.* for Rig 2): the radio's properties;
//   hang=1: every property read waits until hang is no longer 1;
//   exit=1: the process ends at once, as OmniRig closed by its operator.
// Each start appends "started <pid> <arguments>" to "omnirig_fake.log" beside the exe, each
// advise "advise", so that a test can tell who started it and how often.
//
//   OmniRig.exe /regserver     registers the class, the type library (omnirig.tlb beside it)
//                              and its interfaces, in the 32-bit view
//   OmniRig.exe /unregserver   removes them
//   OmniRig.exe [-Embedding]   serves until told to exit
#include <windows.h>
#include <ocidl.h>
#include <oleauto.h>
#include <olectl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "omnirig.h"

namespace {

const wchar_t kClassKey[] = L"CLSID\\{0839E8C6-ED30-4950-8087-966F970F0CAE}";
const wchar_t kProgId[] = L"OmniRig.OmniRigX";
const CLSID kClass = {0x0839E8C6, 0xED30, 0x4950, {0x80, 0x87, 0x96, 0x6F, 0x97, 0x0F, 0x0C, 0xAE}};
const IID kIOmniRigX = {0x501A2858, 0x3331, 0x467A, {0x83, 0x7A, 0x98, 0x9F, 0xDE, 0xDA, 0xCC, 0x7D}};
const IID kIRigX = {0xD30A7E51, 0x5862, 0x45B7, {0xBF, 0xFA, 0x64, 0x15, 0x91, 0x7D, 0xA0, 0xCF}};
const IID kEvents = {0x2219175F, 0xE561, 0x47E7, {0xAD, 0x17, 0x73, 0xC4, 0xD8, 0x89, 0x1A, 0xA1}};

std::wstring folder;  // the exe's, with its trailing backslash
ITypeLib* library = nullptr;

std::wstring exePath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

void logLine(const std::string& line) {
    FILE* f = _wfopen((folder + L"omnirig_fake.log").c_str(), L"ab");
    if (f == nullptr) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

std::map<std::string, std::string> readControl() {
    std::map<std::string, std::string> values;
    FILE* f = _wfopen((folder + L"omnirig_fake.control").c_str(), L"rb");
    if (f == nullptr) return values;
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const size_t eq = text.find('=');
        if (eq != std::string::npos) values[text.substr(0, eq)] = text.substr(eq + 1);
    }
    std::fclose(f);
    return values;
}

long number(const std::map<std::string, std::string>& values, const std::string& key) {
    const auto it = values.find(key);
    return it == values.end() ? 0 : static_cast<long>(std::strtoll(it->second.c_str(), nullptr, 0));
}

// A property read that the test holds: it waits as a hung OmniRig would, and still ends the
// process when told to.
void waitWhileHung() {
    for (;;) {
        const auto values = readControl();
        if (number(values, "exit") == 1) {
            logLine("exit " + std::to_string(GetCurrentProcessId()));
            ExitProcess(0);
        }
        if (number(values, "hang") != 1) return;
        Sleep(100);
    }
}

struct RigState {
    long freq = 0, freqA = 0, mode = 0, status = 0;
    std::string type;
    bool operator==(const RigState& o) const {
        return freq == o.freq && freqA == o.freqA && mode == o.mode && status == o.status &&
               type == o.type;
    }
};

RigState rigStateOf(const std::map<std::string, std::string>& values, int n) {
    const std::string p = std::to_string(n) + ".";
    RigState s;
    s.freq = number(values, p + "freq");
    s.freqA = number(values, p + "freqa");
    s.mode = number(values, p + "mode");
    s.status = number(values, p + "status");
    const auto it = values.find(p + "rigtype");
    if (it != values.end()) s.type = it->second;
    return s;
}

RigState rigs[2];

template <class Interface>
struct Dispatched : Interface {
    ITypeInfo* info = nullptr;
    const IID* iid = nullptr;
    ULONG references = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == *iid) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        return more(riid, out);
    }
    virtual HRESULT more(REFIID, void** out) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Served objects live as long as the process.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return references > 1 ? --references : 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
        info->AddRef();
        *out = info;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        return DispGetIDsOfNames(info, names, count, ids);
    }
    // Through the type library to the methods below, as an automation server built on its
    // type library does.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* error, UINT* argument) override {
        return DispInvoke(static_cast<Interface*>(this), info, id, flags, params, result, error,
                          argument);
    }
};

struct Rig : Dispatched<IRigX> {
    int n = 1;
    const RigState& s() {
        waitWhileHung();
        return rigs[n - 1];
    }
    HRESULT STDMETHODCALLTYPE get_RigType(BSTR* v) override {
        const std::string type = s().type;
        *v = SysAllocStringLen(nullptr, static_cast<UINT>(type.size()));
        for (size_t i = 0; i < type.size(); ++i) (*v)[i] = static_cast<wchar_t>(type[i]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReadableParams(LONG* v) override { *v = 0x7FFFFFFE; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_WriteableParams(LONG* v) override { *v = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE IsParamReadable(LONG, VARIANT_BOOL* v) override { *v = VARIANT_TRUE; return S_OK; }
    HRESULT STDMETHODCALLTYPE IsParamWriteable(LONG, VARIANT_BOOL* v) override { *v = VARIANT_FALSE; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Status(LONG* v) override { *v = s().status; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_StatusStr(BSTR* v) override {
        *v = SysAllocString(s().status == 4 ? L"On-line" : L"Rig is not responding");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Freq(LONG* v) override { *v = s().freq; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Freq(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FreqA(LONG* v) override { *v = s().freqA; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_FreqA(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FreqB(LONG* v) override { *v = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_FreqB(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RitOffset(LONG* v) override { *v = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_RitOffset(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Pitch(LONG* v) override { *v = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Pitch(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Vfo(LONG* v) override { *v = 0x00000080; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Vfo(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Split(LONG* v) override { *v = 0x00010000; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Split(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Rit(LONG* v) override { *v = 0x00040000; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Rit(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Xit(LONG* v) override { *v = 0x00100000; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Xit(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Tx(LONG* v) override { *v = 0x00200000; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Tx(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Mode(LONG* v) override { *v = s().mode; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Mode(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearRit() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSimplexMode(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSplitMode(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FrequencyOfTone(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SendCustomCommand(VARIANT, LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRxFrequency(LONG* v) override { *v = s().freq; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTxFrequency(LONG* v) override { *v = s().freq; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_PortBits(IPortBits**) override { return E_NOTIMPL; }
};

Rig rigObjects[2];


struct OmniRig : Dispatched<IOmniRigX> {
    HRESULT more(REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE get_InterfaceVersion(LONG* v) override { *v = 0x101; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_SoftwareVersion(LONG* v) override { *v = 0x10014; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Rig1(IRigX** v) override {
        waitWhileHung();
        rigObjects[0].AddRef();
        *v = &rigObjects[0];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Rig2(IRigX** v) override {
        waitWhileHung();
        rigObjects[1].AddRef();
        *v = &rigObjects[1];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_DialogVisible(VARIANT_BOOL* v) override { *v = VARIANT_FALSE; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_DialogVisible(VARIANT_BOOL) override { return S_OK; }
};

OmniRig omnirig;

// The connection point of OmniRig's events: an object of its own, as COM's rules of identity
// want it.
struct Point : IConnectionPoint {
    std::map<DWORD, IDispatch*> sinks;
    DWORD nextCookie = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
            *out = static_cast<IConnectionPoint*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        *iid = kEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        IDispatch* events = nullptr;
        const HRESULT hr = sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&events));
        if (FAILED(hr)) {
            char text[64];
            std::snprintf(text, sizeof text, "advise refused: %08lX", static_cast<unsigned long>(hr));
            logLine(text);
            return CONNECT_E_CANNOTCONNECT;
        }
        *cookie = nextCookie++;
        sinks[*cookie] = events;
        logLine("advise");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        const auto it = sinks.find(cookie);
        if (it == sinks.end()) return CONNECT_E_NOCONNECTION;
        it->second->Release();
        sinks.erase(it);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // One event to every client; a client that has gone is dropped.
    void fire(DISPID id, long rig, long params) {
        VARIANT args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        args[0].vt = VT_I4;
        args[1].vt = VT_I4;
        UINT count = 1;
        if (id == 4) {
            args[0].lVal = params;
            args[1].lVal = rig;
            count = 2;
        } else {
            args[0].lVal = rig;
        }
        DISPPARAMS dp = {args, nullptr, count, 0};
        std::vector<DWORD> gone;
        for (const auto& [cookie, sink] : sinks) {
            if (FAILED(sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr,
                                    nullptr))) {
                gone.push_back(cookie);
            }
        }
        for (DWORD cookie : gone) Unadvise(cookie);
    }
};

Point point;

// The OmniRig object's container of connection points: the same object to COM as the OmniRig
// object, whose interfaces it answers for.
struct Container : IConnectionPointContainer {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return omnirig.QueryInterface(riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return omnirig.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return omnirig.Release(); }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
        if (riid != kEvents) {
            *out = nullptr;
            return CONNECT_E_NOCONNECTION;
        }
        *out = &point;
        return S_OK;
    }
};

Container container;

HRESULT Point::GetConnectionPointContainer(IConnectionPointContainer** out) {
    *out = &container;
    return S_OK;
}

HRESULT OmniRig::more(REFIID riid, void** out) {
    if (riid == IID_IConnectionPointContainer) {
        *out = static_cast<IConnectionPointContainer*>(&container);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

struct Factory : IClassFactory {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        return omnirig.QueryInterface(riid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory factory;

// OmniRig is a 32-bit program, and so is its installer: everything it registers lands in the
// 32-bit view of the registry, where a 64-bit client finds it only by asking for that view or
// through COM's own look-up. This 64-bit fake registers itself there too, and nowhere else.
constexpr REGSAM kView = KEY_WOW64_32KEY;

const wchar_t kClassText[] = L"{0839E8C6-ED30-4950-8087-966F970F0CAE}";
const wchar_t kLibraryText[] = L"{4FE359C5-A58F-459D-BE95-CA559FB4F270}";
// The type-library marshaler for dual interfaces, the dispatch marshaler for dispinterfaces.
const wchar_t kTypeLibMarshaler[] = L"{00020424-0000-0000-C000-000000000046}";
const wchar_t kDispatchMarshaler[] = L"{00020420-0000-0000-C000-000000000046}";

struct RegRow {
    std::wstring key;
    const wchar_t* name;  // null for the key's default value
    std::wstring value;
};

// What OmniRig's registration writes: the class as a local server with its ProgID and type
// library, the type library, and its interfaces marshalled from that type library.
std::vector<RegRow> registration() {
    const std::wstring cls = kClassKey;
    const std::wstring lib = std::wstring(L"TypeLib\\") + kLibraryText + L"\\1.0";
    std::vector<RegRow> rows = {
        {cls, nullptr, L"OmniRigX Object"},
        {cls + L"\\LocalServer32", nullptr, L"\"" + exePath() + L"\""},
        {cls + L"\\ProgID", nullptr, kProgId},
        {cls + L"\\TypeLib", nullptr, kLibraryText},
        {std::wstring(kProgId), nullptr, L"OmniRigX Object"},
        {std::wstring(kProgId) + L"\\CLSID", nullptr, kClassText},
        {lib, nullptr, L"OmniRig Library"},
        {lib + L"\\0\\win32", nullptr, folder + L"omnirig.tlb"},
        {lib + L"\\FLAGS", nullptr, L"0"},
        {lib + L"\\HELPDIR", nullptr, folder.substr(0, folder.size() - 1)},
    };
    const struct {
        const wchar_t* iid;
        const wchar_t* name;
        const wchar_t* marshaler;
    } interfaces[] = {
        {L"{501A2858-3331-467A-837A-989FDEDACC7D}", L"IOmniRigX", kTypeLibMarshaler},
        {L"{D30A7E51-5862-45B7-BFFA-6415917DA0CF}", L"IRigX", kTypeLibMarshaler},
        {L"{3DEE2CC8-1EA3-46E7-B8B4-3E7321F2446A}", L"IPortBits", kTypeLibMarshaler},
        {L"{2219175F-E561-47E7-AD17-73C4D8891AA1}", L"IOmniRigXEvents", kDispatchMarshaler},
    };
    for (const auto& i : interfaces) {
        const std::wstring key = std::wstring(L"Interface\\") + i.iid;
        rows.push_back({key, nullptr, i.name});
        rows.push_back({key + L"\\ProxyStubClsid", nullptr, i.marshaler});
        rows.push_back({key + L"\\ProxyStubClsid32", nullptr, i.marshaler});
        rows.push_back({key + L"\\TypeLib", nullptr, kLibraryText});
        rows.push_back({key + L"\\TypeLib", L"Version", L"1.0"});
    }
    return rows;
}

bool setValue(const RegRow& row) {
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, row.key.c_str(), 0, nullptr, 0, KEY_WRITE | kView,
                        nullptr, &k, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LONG r = RegSetValueExW(k, row.name, 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(row.value.c_str()),
                                  static_cast<DWORD>((row.value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

int registerServer() {
    for (const RegRow& row : registration()) {
        if (!setValue(row)) {
            std::fprintf(stderr, "not registered: %ls\n", row.key.c_str());
            return 1;
        }
    }
    return 0;
}

// Every key the registration made, deepest first; the shared roots (CLSID, TypeLib, Interface)
// stay.
int unregisterServer() {
    std::vector<std::wstring> keys;
    for (const RegRow& row : registration()) {
        for (size_t end = row.key.find(L'\\'); ; end = row.key.find(L'\\', end + 1)) {
            const std::wstring key = row.key.substr(0, end);
            const bool root = key == L"CLSID" || key == L"TypeLib" || key == L"Interface";
            const bool known = std::find(keys.begin(), keys.end(), key) != keys.end();
            if (!root && !known) keys.push_back(key);
            if (end == std::wstring::npos) break;
        }
    }
    std::sort(keys.begin(), keys.end(), [](const std::wstring& a, const std::wstring& b) {
        return std::count(a.begin(), a.end(), L'\\') > std::count(b.begin(), b.end(), L'\\');
    });
    for (const std::wstring& key : keys) RegDeleteKeyExW(HKEY_CLASSES_ROOT, key.c_str(), kView, 0);
    return 0;
}

int serve(const std::wstring& arguments) {
    logLine("started " + std::to_string(GetCurrentProcessId()) + " " +
            std::string(arguments.begin(), arguments.end()));
    HRESULT hr = LoadTypeLibEx((folder + L"omnirig.tlb").c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return 1;
    library->GetTypeInfoOfGuid(kIOmniRigX, &omnirig.info);
    omnirig.iid = &kIOmniRigX;
    for (int i = 0; i < 2; ++i) {
        library->GetTypeInfoOfGuid(kIRigX, &rigObjects[i].info);
        rigObjects[i].iid = &kIRigX;
        rigObjects[i].n = i + 1;
    }
    const auto start = readControl();
    for (int i = 0; i < 2; ++i) rigs[i] = rigStateOf(start, i + 1);
    DWORD registration = 0;
    hr = CoRegisterClassObject(kClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                               &registration);
    if (FAILED(hr)) return 1;
    SetTimer(nullptr, 0, 100, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) {
            const auto values = readControl();
            if (number(values, "exit") == 1) break;
            for (int i = 0; i < 2; ++i) {
                const RigState now = rigStateOf(values, i + 1);
                if (now == rigs[i]) continue;
                const bool status = now.status != rigs[i].status;
                rigs[i] = now;
                if (status) point.fire(3, i + 1, 0);
                // PM_FREQ | PM_FREQA | the mode flags.
                point.fire(4, i + 1, 0x2 | 0x4 | 0x7F800000);
            }
            continue;
        }
        DispatchMessageW(&msg);
    }
    // Closed as its operator closes it: the process ends with its clients still holding it.
    logLine("exit " + std::to_string(GetCurrentProcessId()));
    ExitProcess(0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring path = exePath();
    folder = path.substr(0, path.find_last_of(L'\\') + 1);
    std::wstring arguments;
    for (int i = 1; i < argc; ++i) arguments += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    int code = 0;
    if (arguments == L"/regserver") {
        code = registerServer();
    } else if (arguments == L"/unregserver") {
        code = unregisterServer();
    } else {
        code = serve(arguments);
    }
    CoUninitialize();
    return code;
}
