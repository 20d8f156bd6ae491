// What a Windows or Winsock error code means, in the words the log and the labels use. Win32
// only.
#pragma once

#include <string>

// "code N: system text" for a Windows, Winsock or WinHTTP error code.
std::string describeSystemError(unsigned long code);
