/*
 * Turns a station snapshot into the body and the address of one dashboard post. Field values and
 * the dashboard ID take one path, from wide text to UTF-8 and then byte by byte through
 * formEncode, so an "&" or "=" inside them cannot pass for a separator. Keys and the base URL skip
 * that path and are copied as they stand. No state is kept between calls.
 */
#include "posting/form_encoding.h"

#include "base/text_convert.h"

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string formEncode(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three characters per byte is the worst case, so the string does not grow inside the loop.
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        // Where char is signed, a byte such as 0xC3 would be negative and the shift below would
        // index outside kHex; unsigned, it gives "%C3".
        const unsigned char c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

void appendFormField(std::string& body, const char* key, const std::wstring& value) {
    // The body itself shows whether this is the first field, so callers just append in sequence.
    if (!body.empty()) body.push_back('&');
    body.append(key);
    body.push_back('=');
    if (!value.empty()) body.append(formEncode(wideToUtf8(value)));
}

std::string buildStationForm(const StationRecord& s, const std::wstring& apiKey) {
    std::string body;
    appendFormField(body, "freq", s.freq);
    appendFormField(body, "band", s.band);
    appendFormField(body, "mode", s.mode);
    appendFormField(body, "mycall", s.mycall);
    appendFormField(body, "opcall", s.opcall);
    appendFormField(body, "radio", s.radio);
    appendFormField(body, "radio_label", s.radio);
    appendFormField(body, "op_status", s.op_status);
    appendFormField(body, "locator", s.locator);
    appendFormField(body, "location", s.location);
    appendFormField(body, "call", s.call);
    appendFormField(body, "contestname", s.contestname);
    appendFormField(body, "app", s.app);
    // With fewer than two radios these keys are left out altogether, not sent empty. A count above
    // 2 is still sent as "2", as the form has fields for just two.
    if (s.radios >= 2) {
        appendFormField(body, "radios", L"2");
        appendFormField(body, "freq2", s.freq2);
        appendFormField(body, "band2", s.band2);
        appendFormField(body, "mode2", s.mode2);
        appendFormField(body, "radio2", s.radio2);
        appendFormField(body, "radio2_label", s.radio2);
        appendFormField(body, "op_status2", s.op_status2);
    }
    appendFormField(body, "api_key", apiKey);
    return body;
}

std::wstring buildDashboardUrl(const std::wstring& baseUrl, const std::wstring& dashboardId) {
    std::wstring url = baseUrl;
    while (!url.empty() && (url.back() == L'/' || url.back() == L'\\')) url.pop_back();
    url += L"/?station_update=";
    if (!dashboardId.empty()) {
        // The encoded ID is plain ASCII, so widening byte by byte is exact.
        for (char c : formEncode(wideToUtf8(dashboardId))) url.push_back(static_cast<wchar_t>(c));
    }
    return url;
}
