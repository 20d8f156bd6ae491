// The numbers every source and the settings read from text, and the one way a frequency is
// shown. Platform-free.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The leading decimal integer as strtoll reads it: white space skipped, an optional sign, the
// digits up to the first other character; 0 without digits; the nearest 64-bit limit when out
// of range. digitsEnd, when given, receives the position just behind the last digit.
int64_t readLeadingInteger(std::string_view text, size_t* digitsEnd = nullptr);
int64_t readLeadingInteger(std::wstring_view text, size_t* digitsEnd = nullptr);

// Hertz in megahertz with three decimals, exactly as "%.3f" prints hertz / 1e6, into out
// (whose storage is reused).
void formatMegahertz(int64_t hertz, std::wstring& out);
