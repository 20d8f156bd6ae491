#include "ui/form_table.h"

#include "settings/listen_address.h"
#include "ui/control_ids.h"

namespace {

// An empty host field means the default host, not no host.
std::wstring hrdHostOrDefault(const std::wstring& typed) {
    return typed.empty() ? defaultSettings().hrdHost : typed;
}

}  // namespace

const FormRow kFormTable[] = {
    {kIdCorvantaEnable, FormKind::CheckBox, VANTREL_MEMBER(corvanta.enabled), nullptr},
    {kIdCorvantaId, FormKind::Edit, VANTREL_MEMBER(corvanta.id), nullptr},
    {kIdCorvantaApiKey, FormKind::Edit, VANTREL_MEMBER(corvanta.apiKey), nullptr},
    {kIdCorvantaInterval, FormKind::IntervalCombo, VANTREL_MEMBER(corvanta.intervalSeconds),
     nullptr},

    {kIdWpEnable, FormKind::CheckBox, VANTREL_MEMBER(wp.enabled), nullptr},
    {kIdWpUrl, FormKind::Edit, VANTREL_MEMBER(wp.url), nullptr},
    {kIdWpId, FormKind::Edit, VANTREL_MEMBER(wp.id), nullptr},
    {kIdWpApiKey, FormKind::Edit, VANTREL_MEMBER(wp.apiKey), nullptr},
    {kIdWpInterval, FormKind::IntervalCombo, VANTREL_MEMBER(wp.intervalSeconds), nullptr},

    {kIdUdpEnable, FormKind::CheckBox, VANTREL_MEMBER(udpEnabled), nullptr},
    // Saved as the receiver binds it: without blanks at either end.
    {kIdUdpIp, FormKind::Edit, VANTREL_MEMBER(udpIp), listenAddressText},
    {kIdUdpPort, FormKind::Number, VANTREL_MEMBER(udpPort), nullptr},

    {kIdHrdEnable, FormKind::CheckBox, VANTREL_MEMBER(hrdEnabled), nullptr},
    {kIdHrdHost, FormKind::Edit, VANTREL_MEMBER(hrdHost), hrdHostOrDefault},
    {kIdHrdPort, FormKind::Number, VANTREL_MEMBER(hrdPort), nullptr},
    {kIdHrdInterval, FormKind::IntervalCombo, VANTREL_MEMBER(hrdInterval), nullptr},
    {kIdHrdMycall, FormKind::Edit, VANTREL_MEMBER(hrdMycall), nullptr},
    {kIdHrdOperator, FormKind::Edit, VANTREL_MEMBER(hrdOperator), nullptr},

    {kIdStartMinimized, FormKind::CheckBox, VANTREL_MEMBER(startMinimized), nullptr},
    {kIdUpdateCheck, FormKind::CheckBox, VANTREL_MEMBER(updateCheck), nullptr},
    // Start with Windows is kept in the registry, not in the settings file, and test mode is
    // not a setting: it starts unchecked on every run. Neither has a row.
};

const size_t kFormTableSize = sizeof kFormTable / sizeof kFormTable[0];

const FormRow* formRowFor(int id) {
    for (const FormRow& row : kFormTable) {
        if (row.id == id) return &row;
    }
    return nullptr;
}
