/*
 * Builds the tooltip and balloon texts from the values passed in and keeps none of them. In the
 * tooltip each outside field is cut first and the joined text once more, so a long field loses its
 * own tail before it costs a later line. Both cuts go through fitUtf16.
 */
#include "ui/tray_text.h"

#include "base/text_convert.h"
#include "posting/post_attempt.h"

namespace {

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Keeps the last two digits of a value that must not be negative: 7 gives 07.
std::wstring twoDigits(int value) {
    return std::wstring(1, static_cast<wchar_t>(L'0' + (value / 10) % 10)) +
           static_cast<wchar_t>(L'0' + value % 10);
}

std::wstring stationLine(const StationRecord& status) {
    const std::wstring freq = fitUtf16(status.freq, kTrayFieldUnits);
    const std::wstring mode = fitUtf16(status.mode, kTrayFieldUnits);
    if (freq.empty() && mode.empty()) return L"No station data yet";
    if (freq.empty()) return mode;
    return mode.empty() ? freq + L" MHz" : freq + L" MHz " + mode;
}

std::wstring dashboardPart(PostTarget target, const DashboardTip& tip) {
    std::wstring part = std::wstring(kDashboardShortNames[target]) + L' ';
    // Tested before posted, so a dashboard that worked earlier shows failing, not its old time.
    if (tip.failing) return part + L"failing";
    if (!tip.posted) return part + L"not posted yet";
    return part + twoDigits(tip.hour) + L':' + twoDigits(tip.minute);
}

std::wstring dashboardName(PostTarget target) {
    return utf8ToWide(kPostTargetNames[target]);
}

}  // namespace

std::wstring fitUtf16(const std::wstring& text, size_t units) {
    if (text.size() <= units) return text;
    size_t end = units;
    // With units 20 and a pair at indexes 19 and 20, 19 units remain. The test of end keeps units
    // 0 from indexing before the text.
    if (end > 0 && isHighSurrogate(text[end - 1])) --end;
    return text.substr(0, end);
}

std::wstring trayTipText(const StationRecord& status,
                         const DashboardTip (&dashboards)[kPostTargetCount]) {
    std::wstring tip = L"Vantrel\n" + stationLine(status);
    if (!status.call.empty()) tip += L"\nLast worked " + fitUtf16(status.call, kTrayFieldUnits);
    std::wstring posts;
    for (PostTarget t : kPostTargets) {
        if (!dashboards[t].enabled) continue;
        if (!posts.empty()) posts += L", ";
        posts += dashboardPart(t, dashboards[t]);
    }
    if (!posts.empty()) tip += L'\n' + posts;
    // Needed even after the field cuts: three fields of 20 units and two dashboards not posted yet
    // make 129 units, so the last two go.
    return fitUtf16(tip, kTrayTipUnits);
}

BalloonText postingFailsBalloon(PostTarget target, int failuresInRow, const std::string& reason) {
    BalloonText balloon;
    balloon.warning = true;
    balloon.title = fitUtf16(L"Posting to the " + dashboardName(target) + L" fails",
                             kBalloonTitleUnits);
    // The reason comes last, so a long one loses its end and the count stays.
    balloon.text = fitUtf16(std::to_wstring(failuresInRow) +
                                L" posts in a row failed. The last: " + utf8ToWide(reason),
                            kBalloonTextUnits);
    return balloon;
}

BalloonText postingRecoveredBalloon(PostTarget target) {
    BalloonText balloon;
    balloon.title = fitUtf16(L"Posting to the " + dashboardName(target) + L" works again",
                             kBalloonTitleUnits);
    balloon.text = L"A post was taken again; the dashboard shows the station's state.";
    return balloon;
}
