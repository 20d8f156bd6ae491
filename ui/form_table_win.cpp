#include "ui/form_table_win.h"

#include "settings/listen_address.h"
#include "ui/control_ids.h"

namespace {

std::wstring hostOrLoopback(const std::wstring& typed) {
    return typed.empty() ? std::wstring(L"127.0.0.1") : typed;
}

}  // namespace

#define VANTREL_HANDLE(name) +[](WindowControls& c) -> HWND& { return c.name; }
#define VANTREL_MEMBER(name) SettingRef(+[](Settings& s) -> auto& { return s.name; })
#define VANTREL_NO_MEMBER SettingRef()

const FormRow kFormTable[] = {
    {kIdTabControl, FormKind::Control, VANTREL_HANDLE(tabControl), VANTREL_NO_MEMBER, 0, nullptr},

    {kIdCorvantaEnable, FormKind::CheckBox, VANTREL_HANDLE(corvanta.enabledBox),
     VANTREL_MEMBER(corvanta.enabled), 0, nullptr},
    {kIdCorvantaId, FormKind::Edit, VANTREL_HANDLE(corvanta.idEdit), VANTREL_MEMBER(corvanta.id),
     0, nullptr},
    {kIdCorvantaApiKey, FormKind::Edit, VANTREL_HANDLE(corvanta.apiKeyEdit),
     VANTREL_MEMBER(corvanta.apiKey), 0, nullptr},
    {kIdCorvantaShow, FormKind::Control, VANTREL_HANDLE(corvanta.showButton), VANTREL_NO_MEMBER,
     0, nullptr},
    {kIdCorvantaInterval, FormKind::IntervalCombo, VANTREL_HANDLE(corvanta.intervalCombo),
     VANTREL_MEMBER(corvanta.intervalSeconds), 0, nullptr},

    {kIdWpEnable, FormKind::CheckBox, VANTREL_HANDLE(wp.enabledBox), VANTREL_MEMBER(wp.enabled), 0,
     nullptr},
    {kIdWpUrl, FormKind::Edit, VANTREL_HANDLE(wp.urlEdit), VANTREL_MEMBER(wp.url), 0, nullptr},
    {kIdWpId, FormKind::Edit, VANTREL_HANDLE(wp.idEdit), VANTREL_MEMBER(wp.id), 0, nullptr},
    {kIdWpApiKey, FormKind::Edit, VANTREL_HANDLE(wp.apiKeyEdit), VANTREL_MEMBER(wp.apiKey), 0,
     nullptr},
    {kIdWpShow, FormKind::Control, VANTREL_HANDLE(wp.showButton), VANTREL_NO_MEMBER, 0, nullptr},
    {kIdWpInterval, FormKind::IntervalCombo, VANTREL_HANDLE(wp.intervalCombo),
     VANTREL_MEMBER(wp.intervalSeconds), 0, nullptr},

    {kIdUdpEnable, FormKind::CheckBox, VANTREL_HANDLE(udpEnableBox), VANTREL_MEMBER(udpEnabled), 0,
     nullptr},
    // Saved as the receiver binds it: without blanks at either end.
    {kIdUdpIp, FormKind::Edit, VANTREL_HANDLE(udpIpEdit), VANTREL_MEMBER(udpIp), 0,
     listenAddressText},
    {kIdUdpPort, FormKind::Number, VANTREL_HANDLE(udpPortEdit), VANTREL_MEMBER(udpPort),
     kDefaultUdpPort, nullptr},

    {kIdHrdEnable, FormKind::CheckBox, VANTREL_HANDLE(hrdEnableBox), VANTREL_MEMBER(hrdEnabled), 0,
     nullptr},
    {kIdHrdHost, FormKind::Edit, VANTREL_HANDLE(hrdHostEdit), VANTREL_MEMBER(hrdHost), 0,
     hostOrLoopback},
    {kIdHrdPort, FormKind::Number, VANTREL_HANDLE(hrdPortEdit), VANTREL_MEMBER(hrdPort),
     kDefaultHrdPort, nullptr},
    {kIdHrdInterval, FormKind::IntervalCombo, VANTREL_HANDLE(hrdIntervalCombo),
     VANTREL_MEMBER(hrdInterval), 0, nullptr},
    {kIdHrdMycall, FormKind::Edit, VANTREL_HANDLE(hrdMycallEdit), VANTREL_MEMBER(hrdMycall), 0,
     nullptr},
    {kIdHrdOperator, FormKind::Edit, VANTREL_HANDLE(hrdOperatorEdit), VANTREL_MEMBER(hrdOperator),
     0, nullptr},

    {kIdStartMinimized, FormKind::CheckBox, VANTREL_HANDLE(startMinimizedBox),
     VANTREL_MEMBER(startMinimized), 0, nullptr},
    // Kept in the registry, not in the settings file.
    {kIdStartWithWindows, FormKind::Control, VANTREL_HANDLE(startWithWindowsBox),
     VANTREL_NO_MEMBER, 0, nullptr},
    // Test mode is not a setting: it starts unchecked on every run.
    {kIdTestMode, FormKind::Control, VANTREL_HANDLE(testModeBox), VANTREL_NO_MEMBER, 0, nullptr},
    {kIdUpdateCheck, FormKind::CheckBox, VANTREL_HANDLE(updateCheckBox),
     VANTREL_MEMBER(updateCheck), 0, nullptr},
};

#undef VANTREL_HANDLE
#undef VANTREL_MEMBER
#undef VANTREL_NO_MEMBER

const size_t kFormTableSize = sizeof kFormTable / sizeof kFormTable[0];

const FormRow* formRowFor(int id) {
    for (const FormRow& row : kFormTable) {
        if (row.id == id) return &row;
    }
    return nullptr;
}
