// WinHTTP requests shared by posting and the update check. Win32 only.
#pragma once

#include <cstddef>
#include <string>

// One synchronous exchange on a session of its own: sends the request and waits for the reply.
// headers may be null; requestBody is sent as the request's data when not empty. Up to
// maxReplyBytes of the reply body are read (0: the body is not read). False when the URL does
// not split or no reply arrived; otherwise true with the reply's HTTP status in status.
bool httpExchange(const std::wstring& url, const wchar_t* verb, unsigned long timeoutMs,
                  const wchar_t* headers, const std::string& requestBody,
                  std::size_t maxReplyBytes, unsigned long& status, std::string& replyBody);

// GET of a URL; true with a non-empty body when the reply's status is 200.
bool httpGet(const std::wstring& url, std::string& body);
