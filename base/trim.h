// The one way the program trims text it was given (typed fields, replies from rig control).
// Platform-free.
#pragma once

#include <string>

// The text without space, tab, CR and LF at either end.
std::wstring trimSpace(const std::wstring& text);
