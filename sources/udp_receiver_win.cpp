#include "sources/udp_receiver_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <vector>

#include "sources/datagram_parser.h"
#include "sources/dump_file_win.h"
#include "sources/listen_address.h"
#include "sources/text_convert_win.h"
#include "system/window_messages_win.h"

namespace {

// A stray empty packet, an ICMP port-unreachable echo or an oversized datagram says
// nothing about our socket; ending the loop on them would switch the receiver off silently.
bool isTransientReceiveError(int error) {
    return error == WSAECONNRESET || error == WSAEMSGSIZE;
}

}  // namespace

void udpReceiverThread(UdpReceiverContext ctx) {
    WorkerSignal& worker = *ctx.signal;
    const int port = ctx.port;
    // A mistyped address must not quietly open the port on every interface.
    uint32_t listenAddress = 0;
    if (!parseListenAddress(listenAddressText(ctx.address), listenAddress)) {
        worker.running.store(false);
        postToWindow(ctx.window, WM_UDP_STATE, kUdpBindFailed, port);
        return;
    }
    SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (sock == INVALID_SOCKET) {
        worker.running.store(false);
        postToWindow(ctx.window, WM_UDP_STATE, kUdpBindFailed, port);
        return;
    }
    BOOL reuse = TRUE;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
               sizeof(reuse));

    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<u_short>(port));
    local.sin_addr.s_addr = htonl(listenAddress);
    if (bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == SOCKET_ERROR) {
        closesocket(sock);
        worker.running.store(false);
        postToWindow(ctx.window, WM_UDP_STATE, kUdpBindFailed, port);
        return;
    }

    worker.socket.store(sock);
    postToWindow(ctx.window, WM_UDP_STATE, kUdpListening, port);

    std::vector<char> buffer(65536);
    while (worker.running.load()) {
        const int received = recvfrom(sock, buffer.data(), static_cast<int>(buffer.size()), 0,
                                      nullptr, nullptr);
        if (received == 0) continue;
        if (received == SOCKET_ERROR) {
            // A stop closes the socket under us: leave whatever the error says.
            if (worker.running.load() && isTransientReceiveError(WSAGetLastError())) continue;
            break;
        }
        if (ctx.testModeOn && ctx.testModeOn->load()) continue;
        const std::string datagram(buffer.data(), static_cast<size_t>(received));
        writeDumpFile(ctx.settingsFilePath, L"vantrel-udp-last.xml", datagram);
        parseDatagram(*ctx.status, datagram, utf8ToWide);
    }

    closeWorkerSocket(worker);
    postToWindow(ctx.window, WM_UDP_STATE, kUdpStopped, port);
}
