// A loopback WebSocket server for the Win32 tests of the TCI client: it upgrades every
// connection (with the accept key RFC 6455 asks for, computed by Windows' SHA-1) and then sends
// one short text frame every millisecond until the client goes away or the server ends.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <atomic>
#include <cstring>
#include <string>

#include "tests/win/loopback_peers.h"

// The frame each connection gets, again and again.
constexpr char kFloodFrameText[] = "vfo:0,0,14074000;";

// The Sec-WebSocket-Accept value for a client's key.
inline std::string webSocketAccept(const std::string& key) {
    const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    BYTE digest[20] = {};
    DWORD digestBytes = sizeof digest;
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    if (CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        if (CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash)) {
            CryptHashData(hash, reinterpret_cast<const BYTE*>(joined.data()),
                          static_cast<DWORD>(joined.size()), 0);
            CryptGetHashParam(hash, HP_HASHVAL, digest, &digestBytes, 0);
            CryptDestroyHash(hash);
        }
        CryptReleaseContext(provider, 0);
    }
    char text[64] = {};
    DWORD textChars = sizeof text;
    CryptBinaryToStringA(digest, sizeof digest, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, text,
                         &textChars);
    return text;
}

struct WebSocketFlood {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = bindLoopback(listener);
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE accepting = nullptr;
    std::atomic<int> serving{0};  // connections being served
    std::atomic<long> frames{0};  // frames sent, over all connections
    std::atomic<bool> finished{false};

    WebSocketFlood() {
        listen(listener, 16);
        accepting = CreateThread(nullptr, 0, acceptAll, this, 0, nullptr);
    }
    // Ends the server; true when every connection's thread has ended within 20 s.
    bool finish() {
        SetEvent(end);
        if (!finished.exchange(true)) closesocket(listener);
        WaitForSingleObject(accepting, 20000);
        for (int i = 0; i < 2000 && serving.load() > 0; ++i) Sleep(10);
        return serving.load() == 0;
    }
    ~WebSocketFlood() {
        finish();
        CloseHandle(accepting);
        CloseHandle(end);
    }
    WebSocketFlood(const WebSocketFlood&) = delete;
    WebSocketFlood& operator=(const WebSocketFlood&) = delete;

    struct Peer {
        WebSocketFlood* flood;
        SOCKET socket;
    };

    static DWORD WINAPI acceptAll(void* context) {
        auto* flood = static_cast<WebSocketFlood*>(context);
        for (;;) {
            const SOCKET peer = accept(flood->listener, nullptr, nullptr);
            if (peer == INVALID_SOCKET) return 0;  // the listener was closed
            flood->serving.fetch_add(1);
            const HANDLE thread = CreateThread(nullptr, 0, serve, new Peer{flood, peer}, 0, nullptr);
            if (thread == nullptr) {
                closesocket(peer);
                flood->serving.fetch_sub(1);
            } else {
                CloseHandle(thread);
            }
        }
    }

    // The upgrade, then the frames until a send fails or the server ends.
    static DWORD WINAPI serve(void* context) {
        Peer* peer = static_cast<Peer*>(context);
        WebSocketFlood* flood = peer->flood;
        if (upgrade(peer->socket)) {
            const size_t size = sizeof kFloodFrameText - 1;
            std::string frame = {'\x81', static_cast<char>(size)};
            frame.append(kFloodFrameText, size);
            while (WaitForSingleObject(flood->end, 1) == WAIT_TIMEOUT &&
                   send(peer->socket, frame.data(), static_cast<int>(frame.size()), 0) ==
                       static_cast<int>(frame.size())) {
                flood->frames.fetch_add(1);
            }
        }
        closesocket(peer->socket);
        delete peer;
        flood->serving.fetch_sub(1);
        return 0;
    }

    // Reads the request up to its blank line and answers it with 101; false when it never came.
    static bool upgrade(SOCKET peer) {
        std::string request;
        char chunk[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            const int got = recv(peer, chunk, sizeof chunk, 0);
            if (got <= 0) return false;
            request.append(chunk, static_cast<size_t>(got));
        }
        std::string lower = request;
        for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find("sec-websocket-key:");
        if (at == std::string::npos) return false;
        const size_t from = request.find_first_not_of(' ', at + 18);
        const std::string key = request.substr(from, request.find("\r\n", from) - from);
        const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                   "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                                   webSocketAccept(key) + "\r\n\r\n";
        return send(peer, answer.data(), static_cast<int>(answer.size()), 0) ==
               static_cast<int>(answer.size());
    }
};
