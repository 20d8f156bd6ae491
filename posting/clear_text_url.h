// Whether a dashboard URL sends the API key unencrypted over a network. Platform-free.
#pragma once

#include <string>

// True for a plain "http" URL (any letter case, blanks around it ignored) whose host is not
// this PC's loopback name: 127.0.0.1, localhost or [::1], any letter case, with or without a
// trailing dot, port or user part. The host is taken as WinHTTP and a browser would; where
// they could differ (several '@'), it counts as local only when every reading is local.
bool sendsKeyInClearText(const std::wstring& url);
