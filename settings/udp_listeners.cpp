#include "settings/udp_listeners.h"

#include "settings/listen_address.h"

const UdpListenerRow kUdpListenerRows[3] = {
    {UdpListenerKind::kLogger, L"the UDP receiver", &Settings::loggerEnabled, &Settings::loggerIp,
     &Settings::loggerPort},
    {UdpListenerKind::kWsjtx, L"the WSJT-X listener", &Settings::wsjtxEnabled, &Settings::wsjtxIp,
     &Settings::wsjtxPort},
    {UdpListenerKind::kJs8call, L"the JS8Call listener", &Settings::js8callEnabled,
     &Settings::js8callIp, &Settings::js8callPort},
};

std::vector<OtherListener> otherUdpListeners(const Settings& settings, UdpListenerKind self) {
    std::vector<OtherListener> others;
    for (const UdpListenerRow& row : kUdpListenerRows) {
        if (row.kind == self || !(settings.*row.enabled)) continue;
        OtherListener other{row.name, 0, settings.*row.port};
        if (parseListenAddress(listenAddressText(settings.*row.address), other.listenAddress)) {
            others.push_back(other);
        }
    }
    return others;
}
