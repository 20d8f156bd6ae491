// Words that peers send in whatever case they like (protocol keywords, not operator text).
// Platform-free.
#pragma once

#include <string_view>

// True when a and b are the same once ASCII letters are folded to lower case; other bytes,
// UTF-8 among them, must match exactly, so no locale can make two different words equal.
bool sameAsciiWord(std::string_view a, std::string_view b);
