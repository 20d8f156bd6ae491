// The longest text a field taken from outside input may hold. A stranger on the network
// decides what a datagram says; what the program keeps of it must not grow with that.
// Platform-free.
#pragma once

#include <cstddef>
#include <string>

// In UTF-16 units, as the Windows build's wide strings count them.
constexpr size_t kFieldUnitLimit = 1024;

// How many of text's first units a field keeps: all of them when they fit, else the limit, or
// one less when the last unit kept would be the first half of a surrogate pair whose second
// half lies beyond it. A lone surrogate is a unit like any other: the cut never mends or
// removes anything that was there before.
size_t fieldCutLength(const std::wstring& text, size_t limit = kFieldUnitLimit);

