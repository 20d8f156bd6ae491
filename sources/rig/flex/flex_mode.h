// A FlexRadio slice's mode as the dashboard shows it. Platform-free.
#pragma once

#include <string>
#include <string_view>

// The dashboard's name for a SmartSDR mode (USB, LSB, CW, DIGU, DIGL, AM, SAM, FM, NFM, DFM,
// RTTY, FDV, DSTR; the radio writes them in capitals, clients in small letters, both read).
// The radio's own variants of one mode read as that mode: SAM as AM, NFM and DFM as FM. A mode
// the table does not know is shown as the radio names it, cut at the field limit.
std::wstring flexModeText(std::string_view mode);
