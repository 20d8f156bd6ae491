// The least any program can take to pass a datagram on to a dashboard: a receive loop that
// POSTs each datagram as it comes on one kept WinHTTP session, with nothing else in its path
// (no parsing, no status, no second thread, no window). scripts/bench_udp_latency.py measures it
// beside Vantrel.exe in the same run, so that Vantrel's datagram-to-post time is read against
// what the machine and Wine allow.
//
// Usage: post_relay PORT URL SECONDS
// Listens on 127.0.0.1:PORT, prints "ready", and until SECONDS pass (or a datagram "stop"
// arrives) POSTs every datagram's bytes to URL as a form body. Ends with "posted N failed M".
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The same limits as Vantrel's posts, so that both wait alike on a slow dashboard.
constexpr DWORD kPostTimeoutMs = 2000;

struct Target {
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    std::wstring path;
    DWORD flags = 0;
};

bool openTarget(const wchar_t* url, Target& target) {
    wchar_t host[256];
    wchar_t path[1024];
    URL_COMPONENTS uc = {};
    uc.dwStructSize = sizeof uc;
    uc.lpszHostName = host;
    uc.dwHostNameLength = 256;
    uc.lpszUrlPath = path;
    uc.dwUrlPathLength = 1024;
    if (!WinHttpCrackUrl(url, 0, 0, &uc)) return false;
    target.path.assign(path, uc.dwUrlPathLength);
    target.flags = uc.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    target.session = WinHttpOpen(L"post_relay/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!target.session) return false;
    const int limit = static_cast<int>(kPostTimeoutMs);
    WinHttpSetTimeouts(target.session, limit, limit, limit, limit);
    target.connection = WinHttpConnect(target.session,
                                       std::wstring(host, uc.dwHostNameLength).c_str(),
                                       uc.nPort, 0);
    return target.connection != nullptr;
}

// One POST; the reply is read to its end so that the connection carries the next one.
bool post(const Target& target, const char* data, int size) {
    HINTERNET request = WinHttpOpenRequest(target.connection, L"POST", target.path.c_str(),
                                           nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, target.flags);
    if (!request) return false;
    DWORD limit = kPostTimeoutMs;
    WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &limit, sizeof limit);
    DWORD feature = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature);
    bool ok = WinHttpSendRequest(request, L"Content-Type: application/x-www-form-urlencoded\r\n",
                                 static_cast<DWORD>(-1), const_cast<char*>(data),
                                 static_cast<DWORD>(size), static_cast<DWORD>(size), 0) &&
              WinHttpReceiveResponse(request, nullptr);
    if (ok) {
        char scratch[4096];
        DWORD available = 0;
        while (WinHttpQueryDataAvailable(request, &available) && available > 0) {
            DWORD read = 0;
            const DWORD wanted = available < sizeof scratch ? available : sizeof scratch;
            if (!WinHttpReadData(request, scratch, wanted, &read) || read == 0) break;
        }
    }
    WinHttpCloseHandle(request);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: post_relay PORT URL SECONDS\n");
        return 1;
    }
    const std::string narrowUrl = argv[2];
    const std::wstring url(narrowUrl.begin(), narrowUrl.end());
    Target target;
    if (!openTarget(url.c_str(), target)) {
        std::fprintf(stderr, "cannot open the URL: %lu\n", GetLastError());
        return 2;
    }
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 2;
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<u_short>(std::atoi(argv[1])));
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A blocking receive with a limit, so that the deadline is noticed without a timed wait
    // on the way of a datagram.
    const DWORD slice = 200;
    if (sock == INVALID_SOCKET ||
        bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR ||
        setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&slice),
                   sizeof slice) == SOCKET_ERROR) {
        std::fprintf(stderr, "cannot listen: %d\n", WSAGetLastError());
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const ULONGLONG end = GetTickCount64() + 1000ULL * static_cast<ULONGLONG>(std::atoi(argv[3]));
    std::vector<char> buffer(65536);
    long posted = 0;
    long failed = 0;
    while (GetTickCount64() < end) {
        const int size = recv(sock, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (size <= 0) continue;
        if (size == 4 && std::memcmp(buffer.data(), "stop", 4) == 0) break;
        if (post(target, buffer.data(), size)) {
            ++posted;
        } else {
            ++failed;
        }
    }
    std::printf("posted %ld failed %ld\n", posted, failed);
    closesocket(sock);
    WSACleanup();
    WinHttpCloseHandle(target.connection);
    WinHttpCloseHandle(target.session);
    return 0;
}
