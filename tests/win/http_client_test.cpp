// Runs the real WinHTTP requests against a small HTTP server on the loopback address, in the
// same process.
#include "base/http_client_win.h"
#include "base/text_convert.h"
#include "posting/dashboard_request_win.h"
#include "posting/form_encoding.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Cut out of the raw bytes by handle(). The body stays as it came over the wire, so a form is
// still percent-encoded here and can be compared byte for byte with an encoded one.
struct RecordedRequest {
    std::string requestLine;
    std::string headers;
    std::string body;
};

// Answers every connection with one fixed reply and records what it received; a silent server
// records the request and never answers. The thread ends when the server is destroyed or after
// 30 s at the latest.
struct LoopbackServer {
    // Owned by this object. The server thread uses it until it is joined, and only then does the
    // destructor close it.
    SOCKET listener = INVALID_SOCKET;
    int port = 0;
    int replyStatus = 200;
    std::string replyBody;
    // Read by the server thread without the mutex while it answers, like silent and trickleMs
    // below. A test therefore sets these fields after construction but before its first request.
    std::string extraHeaders;  // each line with its CRLF
    bool silent = false;
    // When above 0: the headers go at once, then the body a byte at a time with this pause
    // before each byte, as a dashboard behind a slow proxy may send it.
    int trickleMs = 0;
    // HTTP/1.1 keep-alive: further requests are served on the same connection.
    bool keepAlive = false;
    std::thread thread;
    // Guards requests, connections and stop, the members that the server thread and the test
    // thread share while requests are running.
    std::mutex mutex;
    std::vector<RecordedRequest> requests;
    int connections = 0;
    bool stop = false;

    // keepAlive is a constructor argument because serve() reads it once, as soon as the thread
    // starts; setting it afterwards could come too late. The thread is started last, when the
    // socket is already listening, so a client may connect as soon as the constructor returns,
    // even before the first accept.
    LoopbackServer(int status, std::string body, bool keepConnections = false)
        : replyStatus(status), replyBody(std::move(body)), keepAlive(keepConnections) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so servers can exist side by side, as two do in
        // NewUrlIsPostedToOnANewSession. getsockname then tells which port it was.
        addr.sin_port = 0;
        bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        int len = sizeof(addr);
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        listen(listener, 8);
        thread = std::thread([this] { serve(); });
    }

    // The lock is given up before the join, because the thread takes the same mutex in stopping()
    // and would otherwise never end. An idle thread notices the flag within about 50 ms; one
    // waiting in recv may need up to the 5 s socket limit.
    ~LoopbackServer() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        thread.join();
        closesocket(listener);
        WSACleanup();
    }

    // Has no slash at the end, so a test can append a path or leave the URL bare.
    std::wstring base() const { return L"http://127.0.0.1:" + std::to_wstring(port); }

    // Hands out a copy made under the lock, so a test can look through it while the thread may
    // still be adding requests.
    std::vector<RecordedRequest> recorded() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }
    int connectionCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return connections;
    }

    bool stopping() {
        std::lock_guard<std::mutex> lock(mutex);
        return stop;
    }

    void serve() {
        if (keepAlive) {
            serveKeptConnections();
            return;
        }
        // Serves one connection at a time; later clients wait in the listen queue until the
        // current one is closed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (stopping()) return;
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(listener, &readable);
            // The short wait brings the loop back to the stop flag and the deadline even when
            // nobody connects. select overwrites the set, so it is filled again on each pass.
            timeval wait = {0, 50 * 1000};
            if (select(0, &readable, nullptr, nullptr, &wait) != 1) continue;
            SOCKET client = accept(listener, nullptr, nullptr);
            if (client == INVALID_SOCKET) continue;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Counted on accept, before anything is read, so a connection that never brings a
                // request shows up too.
                ++connections;
            }
            handle(client);
            // Holds the connection open without an answer. Closing it here would give the client
            // an immediate connection error instead of the wait that the time-out tests measure.
            while (silent && !stopping() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            closesocket(client);
        }
    }

    // Every connection stays open for further requests until the client closes it.
    void serveKeptConnections() {
        // Touched by the server thread alone, so it needs no lock. Its sockets are closed when
        // handle() returns false or, for those left over, after the loop.
        std::vector<SOCKET> clients;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && !stopping()) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(listener, &readable);
            for (SOCKET c : clients) FD_SET(c, &readable);
            timeval wait = {0, 50 * 1000};
            if (select(0, &readable, nullptr, nullptr, &wait) < 1) continue;
            // Runs from the back so that erasing an entry moves only entries already visited. New
            // clients are accepted after this loop, since a socket added before it would not be in
            // the set that select has just filled.
            for (size_t i = clients.size(); i-- > 0;) {
                if (!FD_ISSET(clients[i], &readable)) continue;
                // A client that closed its end also counts as readable: recv then returns 0,
                // handle() finds no headers and returns false, and the socket is dropped.
                if (handle(clients[i])) continue;
                closesocket(clients[i]);
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            }
            if (FD_ISSET(listener, &readable)) {
                SOCKET client = accept(listener, nullptr, nullptr);
                if (client == INVALID_SOCKET) continue;
                std::lock_guard<std::mutex> lock(mutex);
                ++connections;
                clients.push_back(client);
            }
        }
        for (SOCKET c : clients) closesocket(c);
    }

    // False when no whole request came (the client closed the connection).
    bool handle(SOCKET client) {
        // Winsock takes these limits as a DWORD in milliseconds, not as a timeval. They keep a
        // stalled client from blocking the thread, and with it the destructor's join, for good.
        DWORD limit = 5000;
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
                   sizeof(limit));
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit),
                   sizeof(limit));
        std::string data;
        size_t headerEnd = std::string::npos;
        size_t contentLength = 0;
        char buffer[4096];
        // Each pass checks what has arrived before it calls recv again, since a recv after the
        // last byte would wait for data that is not coming. The size bound of 1 MiB ends an
        // endless request.
        while (data.size() < (1u << 20)) {
            if (headerEnd == std::string::npos) {
                headerEnd = data.find("\r\n\r\n");
                if (headerEnd != std::string::npos) {
                    // Header names are case-insensitive, so the search runs on a lower-case copy,
                    // and the recorded request keeps its spelling. The leading CRLF in the search
                    // text ties the match to the start of a header line. The 17 is the length of
                    // that text: 2 for the CRLF, 14 for the name and 1 for the colon; strtoul
                    // skips the space after it.
                    std::string lower = data.substr(0, headerEnd);
                    for (char& c : lower) c = static_cast<char>(tolower(c));
                    const size_t at = lower.find("\r\ncontent-length:");
                    if (at != std::string::npos)
                        contentLength = strtoul(lower.c_str() + at + 17, nullptr, 10);
                }
            }
            // The 4 is the CRLF pair that ends the headers. With headerEnd at 100 and a content
            // length of 20, the request is whole at 124 bytes. Without a Content-Length header the
            // length stays 0 and the request ends at the blank line.
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength)
                break;
            const int got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0) break;
            data.append(buffer, got);
        }
        // Only missing headers count as no request. If the headers came but the body broke off,
        // the request is still recorded, with the bytes that arrived.
        if (headerEnd == std::string::npos) return false;
        RecordedRequest r;
        const size_t lineEnd = data.find("\r\n");
        r.requestLine = data.substr(0, lineEnd);
        // The length reaches 2 bytes past headerEnd and so takes in the last header's CRLF, which
        // lets a test search for a whole "Name: value" line with its ending. For "GET / HTTP/1.1",
        // one header "A: b" and the blank line, lineEnd is 14 and headerEnd 20, so 6 bytes from
        // offset 16 are taken: "A: b" and its CRLF.
        r.headers = data.substr(lineEnd + 2, headerEnd - lineEnd);  // each line with its CRLF
        r.body = data.substr(headerEnd + 4);
        {
            // Recorded before any byte of the reply goes out. Once the client has its answer,
            // recorded() already holds the request and a test need not wait for it.
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(r);
        }
        if (silent) return true;
        // Content-Length matches the body exactly; on a kept connection it is what tells the
        // client where this reply ends and the next may begin.
        std::string reply = "HTTP/1.1 " + std::to_string(replyStatus) + " Whatever\r\n" +
                            "Content-Type: application/json\r\nContent-Length: " +
                            std::to_string(replyBody.size()) + "\r\n" +
                            (keepAlive ? "" : "Connection: close\r\n") + extraHeaders +
                            "\r\n" + replyBody;
        if (trickleMs > 0) {
            // The third argument is the size of status line and headers with the blank line, that
            // is, the offset at which the body starts.
            trickle(client, reply, reply.size() - replyBody.size());
            return false;  // the connection ends with the trickle
        }
        size_t sent = 0;
        // send may take less than it is offered, so the loop goes on from what was accepted. A
        // client that hangs up early, as one may that wants only part of a large body, makes send
        // fail and just ends the loop.
        while (sent < reply.size()) {
            const int n = send(client, reply.data() + sent,
                               static_cast<int>(std::min<size_t>(reply.size() - sent, 65536)), 0);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        // Ends the sending side after the queued bytes, so the client sees the end of the stream;
        // serve() closes the socket afterwards.
        if (!keepAlive) shutdown(client, SD_SEND);
        return true;
    }

    // Until the body is out, the client has gone or the server stops.
    void trickle(SOCKET client, const std::string& reply, size_t headerBytes) {
        if (send(client, reply.data(), static_cast<int>(headerBytes), 0) <= 0) return;
        for (size_t i = headerBytes; i < reply.size(); ++i) {
            // The pause is cut into 10 ms steps so that a stop is noticed in the middle of it: 250
            // ms become 25 sleeps. A sleep may last longer than asked, so the trickle can be
            // slower than set but not faster.
            for (int waited = 0; waited < trickleMs; waited += 10) {
                if (stopping()) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (send(client, reply.data() + i, 1, 0) <= 0) return;
        }
    }
};

// The values hold spaces, a slash and a non-ASCII letter, so the form encoding has something to
// encode. The second radio's fields are filled even when radios is 1.
StationRecord sampleStatus(int radios) {
    StationRecord s;
    s.freq = L"14.074";
    s.band = L"20m";
    s.mode = L"FT8";
    s.mycall = L"QX7KB";
    s.radio = L"IC 7300";
    s.op_status = L"Is calling";
    s.location = L"M\u00fcnchen";
    s.app = L"N1MM";
    s.call = L"DL1ABC";
    s.contestname = L"CQ-WW/DX";
    s.freq2 = L"7.040";
    s.radio2 = L"K3";
    s.radios = radios;
    return s;
}

// The socket is bound but never listens and is closed again, so a connection to its port is
// refused. Nothing reserves the port after the return; use it at once, as the system may give it
// out again.
int unusedPort() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    int len = sizeof(addr);
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    closesocket(s);
    WSACleanup();
    return ntohs(addr.sin_port);
}

// One post on a session of its own, as the first post to a dashboard makes.
PostAttempt postOnce(const StationRecord& snapshot, const std::wstring& baseUrl,
                     const std::wstring& id, const std::wstring& key) {
    DashboardSession session;
    return postStationUpdate(session, snapshot, baseUrl, id, key);
}

// For tests that need only success or failure; those that look at status, error or duration call
// postOnce.
bool posted(const StationRecord& snapshot, const std::wstring& baseUrl, const std::wstring& id,
            const std::wstring& key) {
    return postSucceeded(postOnce(snapshot, baseUrl, id, key));
}

// Trailing slashes and a trailing backslash of the base URL become one slash before the query, and
// the id is encoded as a query value. In the first case "/path///" becomes "/path/", and in the id
// & turns into %26, = into %3D and the space into +.
TEST(PostStationUpdate, SendsTheFormToTheEncodedTarget) {
    // A path of any length: it is split without a buffer of fixed size.
    const std::string longPath = "/" + std::string(1999, 'p');
    const struct {
        std::wstring path;
        std::wstring id;
        std::string target;
    } cases[] = {
        {L"/path///", L"a&b=c d", "/path/?station_update=a%26b%3Dc+d"},
        {L"", L"x?y#z", "/?station_update=x%3Fy%23z"},
        {L"/wp\\", L"ID-42", "/wp/?station_update=ID-42"},
        {std::wstring(longPath.begin(), longPath.end()), L"ID", longPath + "/?station_update=ID"},
    };
    for (const auto& c : cases) {
        // A new server for each case, so exactly one recorded request is expected every time.
        LoopbackServer server(200, "ok");
        EXPECT_TRUE(posted(sampleStatus(1), server.base() + c.path, c.id, L"k&y"));
        const auto requests = server.recorded();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].requestLine, "POST " + c.target + " HTTP/1.1");
        EXPECT_NE(requests[0].headers.find("Content-Type: application/x-www-form-urlencoded\r\n"),
                  std::string::npos)
            << requests[0].headers;
        EXPECT_NE(requests[0].headers.find("User-Agent: Vantrel/1.0\r\n"), std::string::npos)
            << requests[0].headers;
        // The form is the core's (its fields and their order are tested there), in UTF-8.
        EXPECT_EQ(requests[0].body, buildStationForm(sampleStatus(1), L"k&y"));
        // The u with umlaut is U+00FC, in UTF-8 the bytes C3 and BC, hence %C3%BC. Text in a
        // one-byte code page would give a single escape.
        EXPECT_NE(requests[0].body.find("&location=M%C3%BCnchen&"), std::string::npos);
    }
}

// The reply has no body, which a post accepts as success, unlike httpGet.
TEST(PostStationUpdate, TwoRadioForm) {
    LoopbackServer server(200, "");
    EXPECT_TRUE(posted(sampleStatus(2), server.base(), L"id", L"key"));
    const auto requests = server.recorded();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, buildStationForm(sampleStatus(2), L"key"));
    // The ampersands on both sides pin the whole field, so a value such as 20 would not match.
    EXPECT_NE(requests[0].body.find("&radios=2&"), std::string::npos);
}

TEST(PostStationUpdate, OnlyTwoHundredsCountAsSuccess) {
    const struct {
        int status;
        bool ok;
    } cases[] = {{200, true}, {201, true}, {204, true}, {401, false}, {404, false},
                 {500, false}};
    for (const auto& c : cases) {
        // A 204 reply has no content by definition, so its case sends none.
        LoopbackServer server(c.status, c.status == 204 ? "" : "{}");
        EXPECT_EQ(posted(sampleStatus(1), server.base(), L"id", L"key"), c.ok)
            << c.status;
        EXPECT_EQ(server.recorded().size(), 1u) << c.status;
    }
}

// The Location header points back at the same server, so a followed redirect would show up as a
// second recorded request.
TEST(PostStationUpdate, RedirectIsAFailureAndNotFollowed) {
    for (const int status : {301, 302, 303, 307, 308}) {
        LoopbackServer server(status, "");
        server.extraHeaders =
            "Location: http://127.0.0.1:" + std::to_string(server.port) + "/elsewhere\r\n";
        EXPECT_FALSE(posted(sampleStatus(1), server.base(), L"id", L"key")) << status;
        const auto requests = server.recorded();
        ASSERT_EQ(requests.size(), 1u) << status;
        EXPECT_EQ(requests[0].requestLine, "POST /?station_update=id HTTP/1.1") << status;
    }
}

TEST(HttpClient, SilentServerFailsWithinTheTimeLimits) {
    // A post waits 2 s for the reply, a GET 5 s: never less, as a slow dashboard must not be
    // given up too early; the upper bound is a generous time-out, still far below the minutes
    // a silent server held a request for before the limits.
    const struct {
        const char* what;
        bool post;
        // Set 100 ms below the limit in force, 1900 for 2000 and 4900 for 5000, so that coarse
        // timers do not fail the test.
        std::chrono::milliseconds atLeast;
    } cases[] = {{"POST", true, std::chrono::milliseconds(1900)},
                 {"GET", false, std::chrono::milliseconds(4900)}};
    for (const auto& c : cases) {
        LoopbackServer server(200, "{}");
        server.silent = true;
        const auto started = std::chrono::steady_clock::now();
        std::string body;
        const bool ok = c.post ? posted(sampleStatus(1), server.base(), L"id", L"key")
                               : httpGet(server.base() + L"/api/vantrel/latest", body);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_FALSE(ok) << c.what;
        EXPECT_GE(took, c.atLeast) << c.what;
        EXPECT_LT(took, std::chrono::seconds(25)) << c.what;
        // The one recorded request shows that the client connected and sent, so the failure came
        // from waiting for the reply, and that it did not try again.
        EXPECT_EQ(server.recorded().size(), 1u) << c.what;
    }
}

TEST(PostStationUpdate, RefusedConnectionFails) {
    const int port = unusedPort();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(posted(sampleStatus(1),
                                   L"http://127.0.0.1:" + std::to_wstring(port), L"id", L"key"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(PostStationUpdate, AttemptTellsStatusErrorAndDurationForTheLog) {
    LoopbackServer server(401, "no");
    PostAttempt attempt = postOnce(sampleStatus(1), server.base(), L"id", L"key");
    EXPECT_FALSE(postSucceeded(attempt));
    EXPECT_TRUE(attempt.sent && attempt.replied);
    // The status is kept although the attempt counts as failed, so a log can tell a refusal by the
    // server from a lost connection.
    EXPECT_EQ(attempt.httpStatus, 401u);
    EXPECT_GE(attempt.milliseconds, 0);

    const int port = unusedPort();
    attempt = postOnce(sampleStatus(1), L"http://127.0.0.1:" + std::to_wstring(port), L"id", L"key");
    EXPECT_FALSE(postSucceeded(attempt));
    // sent is true although nobody accepted the connection: it means that the exchange was tried,
    // not that the server got it. The empty key at the end of this test leaves it false.
    EXPECT_TRUE(attempt.sent);
    EXPECT_FALSE(attempt.replied);
    // ERROR_WINHTTP_CANNOT_CONNECT, with its text.
    EXPECT_EQ(attempt.failure.rfind("code 12029", 0), 0u) << attempt.failure;

    attempt = postOnce(sampleStatus(1), L"not a url", L"id", L"key");
    EXPECT_FALSE(postSucceeded(attempt));
    EXPECT_FALSE(attempt.replied);
    EXPECT_EQ(attempt.failure.rfind("code 1200", 0), 0u) << attempt.failure;  // an unusable URL

    attempt = postOnce(sampleStatus(1), server.base(), L"id", L"");
    EXPECT_FALSE(postSucceeded(attempt));
    EXPECT_FALSE(attempt.sent);
}

// Each of the three calls lacks one required value, and all must fail before a socket is opened.
TEST(PostStationUpdate, MissingUrlIdOrKeyNeverConnects) {
    LoopbackServer server(200, "ok");
    EXPECT_FALSE(posted(sampleStatus(1), server.base(), L"", L"key"));
    EXPECT_FALSE(posted(sampleStatus(1), server.base(), L"id", L""));
    EXPECT_FALSE(posted(sampleStatus(1), L"", L"id", L"key"));
    // A complete request afterwards is the first and only one the server sees.
    EXPECT_TRUE(posted(sampleStatus(1), server.base(), L"id", L"key"));
    // The server counts accepted connections, so even one opened without a request would raise
    // this above 1.
    EXPECT_EQ(server.connectionCount(), 1);
    const auto requests = server.recorded();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("&api_key=key"), std::string::npos);
}

TEST(PostStationUpdate, MalformedUrlFails) {
    EXPECT_FALSE(posted(sampleStatus(1), L"not a url", L"id", L"key"));
    // A long path is no longer malformed: it posts (SendsTheFormToTheEncodedTarget); a URL
    // without a host still fails before any connection.
    EXPECT_FALSE(posted(sampleStatus(1), L"http:///" + std::wstring(1100, L'p'), L"id", L"key"));
}

TEST(HttpClient, DeadlineEndsTheWholeExchangeHoweverSlowlyTheReplyComes) {
    // The phase limit (2 s) is never reached by a reply that trickles; only the deadline of
    // the whole ends it. Short deadlines keep the test quick; a post has 10 s.
    const struct {
        // In the first case 60 bytes at 400 ms each would take 24 s, and no single pause comes
        // near the 2000 ms phase limit, so the 3000 ms deadline has to end it. In the second, 4
        // bytes at 250 ms need about 1 s of the 6000 ms. In the third, 1200 ms run out before the
        // phase limit does.
        const char* what;
        int trickleMs;
        bool silent;
        std::string replyBody;
        unsigned long deadlineMs;
        bool overran;
        unsigned long status;
    } cases[] = {
        {"body trickled past the deadline", 400, false, std::string(60, 'b'), 3000, true, 200},
        {"body trickled within the deadline", 250, false, "done", 6000, false, 200},
        {"silent server, deadline before the phase limit", 0, true, "{}", 1200, true, 0},
    };
    for (const auto& c : cases) {
        LoopbackServer server(200, c.replyBody);
        server.trickleMs = c.trickleMs;
        server.silent = c.silent;
        HttpSession session;
        HttpRequest request;
        request.verb = L"POST";
        request.timeoutMs = 2000;
        request.deadlineMs = c.deadlineMs;
        request.body = "x=1";
        // Above the longest body here, 60 bytes, so the size limit never ends a read and only the
        // times matter.
        request.maxReplyBytes = 100;
        const auto started = std::chrono::steady_clock::now();
        const HttpReply reply = httpExchange(session, server.base() + L"/slow", request);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(reply.overran, c.overran) << c.what;
        // A reply cut off by the deadline does not count as replied even if its headers came: the
        // first case has status 200 and still expects false here.
        EXPECT_EQ(reply.replied, !c.overran) << c.what;
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(server.recorded().size(), 1u) << c.what;
        if (c.overran) {
            EXPECT_EQ(reply.error, 12002u) << c.what;  // ERROR_WINHTTP_TIMEOUT
            // By 3000 ms up to seven bytes of the trickled body may have been sent; they are
            // dropped rather than handed over as if they were the whole.
            EXPECT_EQ(reply.body, "") << c.what;
            // Given up no sooner than the deadline; the upper bound is one a busy machine
            // keeps, far below what the trickle would take (24 s) or a silent server held.
            EXPECT_GE(took, std::chrono::milliseconds(c.deadlineMs - 100)) << c.what;
            EXPECT_LT(took, std::chrono::milliseconds(c.deadlineMs + 8000)) << c.what;
            // Its connection still carries the rest of the reply: nothing of it is kept.
            EXPECT_EQ(session.handles, nullptr) << c.what;
        } else {
            EXPECT_EQ(reply.body, c.replyBody) << c.what;
            // After a complete exchange the session keeps its handles for the next request.
            EXPECT_NE(session.handles, nullptr) << c.what;
        }
    }
}

// The number of accepted connections shows the reuse: ten posts make one connection if the server
// keeps it open, and ten if it closes after each reply. WinHTTP reuses a connection only once the
// reply has been read to its end, which is why one case has a body that the post itself does not
// need.
TEST(DashboardSession, KeptSessionPostsOnOneConnectionWhileTheServerKeepsIt) {
    const struct {
        const char* what;
        bool keepAlive;
        std::string replyBody;
        int connections;
    } cases[] = {
        {"kept alive, a short reply to read past", true, "{\"ok\":true}", 1},
        {"kept alive, no reply body", true, "", 1},
        {"closed after each reply", false, "ok", 10},
    };
    for (const auto& c : cases) {
        LoopbackServer server(200, c.replyBody, c.keepAlive);
        DashboardSession session;
        for (int i = 0; i < 10; ++i) {
            const PostAttempt attempt =
                postStationUpdate(session, sampleStatus(1), server.base(), L"id", L"key");
            EXPECT_TRUE(postSucceeded(attempt)) << c.what << " " << i << " " << attempt.failure;
        }
        EXPECT_EQ(server.recorded().size(), 10u) << c.what;
        EXPECT_EQ(server.connectionCount(), c.connections) << c.what;
    }
}

// One session object goes from the first server to the second and back. Both servers keep
// connections alive, so a session still tied to the old address would show in the request counts.
TEST(DashboardSession, NewUrlIsPostedToOnANewSession) {
    LoopbackServer first(200, "ok", true);
    LoopbackServer second(401, "no", true);
    DashboardSession session;
    EXPECT_TRUE(postSucceeded(
        postStationUpdate(session, sampleStatus(1), first.base(), L"id", L"key")));
    const PostAttempt refused =
        postStationUpdate(session, sampleStatus(1), second.base() + L"/wp", L"id", L"key");
    EXPECT_TRUE(refused.replied);
    EXPECT_EQ(refused.httpStatus, 401u);
    // The session remembers the base URL as it was given, path included, and does so even though
    // this post was answered with 401.
    EXPECT_EQ(session.baseUrl, second.base() + L"/wp");
    EXPECT_TRUE(postSucceeded(
        postStationUpdate(session, sampleStatus(1), first.base(), L"id", L"key")));
    // The post before and the one after the detour both reached the first server, so changing back
    // works as well.
    EXPECT_EQ(first.recorded().size(), 2u);
    ASSERT_EQ(second.recorded().size(), 1u);
    EXPECT_EQ(second.recorded()[0].requestLine, "POST /wp/?station_update=id HTTP/1.1");
}

TEST(HttpClient, ErrorOfAFailedExchangeIsInItsReply) {
    // The reply carries the error of its own exchange, whatever ran on the thread before.
    LoopbackServer server(200, "{}");
    HttpSession session;
    HttpRequest request;
    const HttpReply refused = httpExchange(
        session, L"http://127.0.0.1:" + std::to_wstring(unusedPort()) + L"/", request);
    EXPECT_FALSE(refused.replied);
    EXPECT_EQ(refused.error, 12029u);  // ERROR_WINHTTP_CANNOT_CONNECT
    // Uses the session of the failed exchange again: a refused connection leaves it fit for
    // another address, and the old error must not show in the new reply.
    const HttpReply answered = httpExchange(session, server.base() + L"/x", request);
    EXPECT_TRUE(answered.replied);
    EXPECT_EQ(answered.status, 200u);
    EXPECT_EQ(answered.error, 0u);
    // Starts at a value that is neither expected result, so the first call has to write it. The
    // successful call must then set it back to 0.
    unsigned long error = 1;
    std::string body;
    EXPECT_FALSE(httpGet(L"not a url", body, &error));
    // Integer division drops the last digit, so any code from 12000 to 12009 passes; WinHTTP has
    // separate codes in that range for an invalid URL and an unknown scheme.
    EXPECT_EQ(error / 10, 1200u);  // an unusable URL
    EXPECT_TRUE(httpGet(server.base() + L"/y", body, &error));
    EXPECT_EQ(error, 0u);
}

TEST(HttpGet, ReturnsTheBodyOfAnOkReply) {
    LoopbackServer server(200, "{\"version\":\"1.8.0\",\"url\":\"/downloads/x\"}");
    std::string body;
    EXPECT_TRUE(httpGet(server.base() + L"/api/vantrel/latest", body));
    EXPECT_EQ(body, "{\"version\":\"1.8.0\",\"url\":\"/downloads/x\"}");
    const auto requests = server.recorded();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "GET /api/vantrel/latest HTTP/1.1");
    EXPECT_NE(requests[0].headers.find("User-Agent: Vantrel/1.0\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].body, "");
}

// httpGet is stricter than a post: it wants exactly 200 and a body that is not empty, so the 201
// that succeeds for a post fails here.
TEST(HttpGet, FailsOnOtherStatusOrEmptyBody) {
    const struct {
        int status;
        const char* body;
    } cases[] = {{404, "{\"version\":\"9.9.9\"}"}, {500, "oops"}, {201, "{}"}, {200, ""}};
    for (const auto& c : cases) {
        LoopbackServer server(c.status, c.body);
        // Filled beforehand, so that success judged by leftover text would be caught in the case
        // with the empty reply.
        std::string body = "stale";
        EXPECT_FALSE(httpGet(server.base() + L"/api/vantrel/latest", body)) << c.status;
    }
    std::string body;
    EXPECT_FALSE(httpGet(L"http://127.0.0.1:" + std::to_wstring(unusedPort()) + L"/", body));
}

TEST(HttpGet, CutsABodyOverOneMebibyte) {
    std::string big(3 << 20, '\0');
    // The repeating alphabet makes a lost or doubled block visible in the final comparison, since
    // the letters after it would be shifted. Only a block length divisible by 26 would hide this,
    // and no power of two is.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    LoopbackServer server(200, big);
    std::string body;
    // A cut body still counts as success; the return value does not tell the caller that more was
    // sent.
    EXPECT_TRUE(httpGet(server.base() + L"/big", body));
    EXPECT_LE(body.size(), 0x100000u);
    // The lower bound of half a mebibyte shows that a substantial part was kept, while the exact
    // place of the cut is left open.
    EXPECT_GT(body.size(), 0x80000u);
    EXPECT_EQ(body, big.substr(0, body.size()));
}

// The boundary of the limit: a body of exactly 0x100000 bytes must come through whole, without
// losing its last bytes to the size check.
TEST(HttpGet, ExactlyOneMebibyteIsKept) {
    std::string full(0x100000, 'z');
    LoopbackServer server(200, full);
    std::string body;
    EXPECT_TRUE(httpGet(server.base() + L"/full", body));
    EXPECT_EQ(body.size(), full.size());
}

}  // namespace
