// Logger datagrams as N1MM Logger+ broadcasts them, for the tests of what reads them.
#pragma once

#include <string>

// A radio datagram with its XML declaration.
extern const std::string kN1mmRadioInfo;
// The same kind of datagram without a declaration, with the app element some versions send.
extern const std::string kN1mmRadioInfoBare;
// A logged contact.
extern const std::string kN1mmContactInfo;

// A radio datagram of the given elements.
std::string radio(const std::string& body);
