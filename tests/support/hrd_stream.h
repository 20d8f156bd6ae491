// A reply taken from the front of a byte stream with the frame rules, as tests and the fuzz
// target feed it. Platform-free.
#pragma once

#include <cstddef>
#include <string>

// One reply taken from the front of a byte stream, as the exchange reads it from a socket:
// false when the stream ends early or the size field is out of range; reply untouched then.
bool parseHrdReply(const char* stream, size_t streamLength, std::wstring& reply);
