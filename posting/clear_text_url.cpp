#include "posting/clear_text_url.h"

namespace {

std::wstring lowerAscii(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The host of "host", "host:port" or "[v6]:port", lower case and without one trailing dot.
std::wstring hostOf(const std::wstring& hostAndPort) {
    std::wstring host;
    if (!hostAndPort.empty() && hostAndPort[0] == L'[') {
        const size_t close = hostAndPort.find(L']');
        // An unclosed bracket names no host this PC answers to.
        if (close == std::wstring::npos) return hostAndPort;
        host = hostAndPort.substr(0, close + 1);
    } else {
        host = hostAndPort.substr(0, hostAndPort.find(L':'));
    }
    host = lowerAscii(host);
    if (!host.empty() && host.back() == L'.') host.pop_back();
    return host;
}

bool isLoopbackName(const std::wstring& host) {
    return host == L"127.0.0.1" || host == L"localhost" || host == L"[::1]";
}

}  // namespace

bool sendsKeyInClearText(const std::wstring& url) {
    size_t begin = 0;
    size_t end = url.size();
    while (begin < end && isBlank(url[begin])) ++begin;
    while (end > begin && isBlank(url[end - 1])) --end;
    const std::wstring text = url.substr(begin, end - begin);
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos || lowerAscii(text.substr(0, colon)) != L"http") return false;
    size_t start = colon + 1;
    // Backslashes too: a browser reads "http:\\host" as "http://host".
    while (start < text.size() && (text[start] == L'/' || text[start] == L'\\')) ++start;
    const size_t stop = text.find_first_of(L"/\\?#", start);
    const std::wstring authority =
        text.substr(start, stop == std::wstring::npos ? std::wstring::npos : stop - start);
    // The user part ends at an '@'; readers differ on which one when there are several.
    const size_t firstAt = authority.find(L'@');
    const size_t lastAt = authority.rfind(L'@');
    const std::wstring afterFirst =
        firstAt == std::wstring::npos ? authority : authority.substr(firstAt + 1);
    const std::wstring afterLast =
        lastAt == std::wstring::npos ? authority : authority.substr(lastAt + 1);
    return !(isLoopbackName(hostOf(afterFirst)) && isLoopbackName(hostOf(afterLast)));
}
