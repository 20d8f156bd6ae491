// WinHTTP requests shared by posting and the update check. Win32 only.
#pragma once

#include <cstddef>
#include <string>

// Whether a 3xx reply is followed. WinHTTP follows 301, 302 and 303 as a GET without the body,
// so a POST that followed one could read as a success although nothing was posted.
enum class Redirects { Follow, Refuse };

// One synchronous exchange on a session of its own: sends the request and waits for the reply.
// Every phase, the wait for the reply's headers included, is limited to timeoutMs. headers may
// be null; requestBody is sent as the request's data when not empty. Up to maxReplyBytes of the
// reply body are read (0: the body is not read). False when the URL does not split or no reply
// arrived; otherwise true with the reply's HTTP status in status (a refused redirect's own 3xx).
bool httpExchange(const std::wstring& url, const wchar_t* verb, unsigned long timeoutMs,
                  Redirects redirects, const wchar_t* headers, const std::string& requestBody,
                  std::size_t maxReplyBytes, unsigned long& status, std::string& replyBody);

// The Windows (WinHTTP) error code of this thread's last httpExchange that returned false.
unsigned long httpLastError();

// GET of a URL; true with a non-empty body when the reply's status is 200.
bool httpGet(const std::wstring& url, std::string& body);
