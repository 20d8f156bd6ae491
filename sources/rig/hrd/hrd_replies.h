// How the HRD poller reads HRD's reply texts and turns one poll into a station record.
// Platform-free.
#pragma once

#include <cstdint>
#include <string>

#include "status/station_status.h"

// The frequency reply in Hz: blanks, optional sign, digits up to the first other character;
// 0 without digits; the nearest 64-bit limit when out of range.
int64_t parseHrdFrequency(const std::wstring& reply);

// A reply that names something (the radio, the probe's mode), trimmed and cut at the field
// limit as every other source's text is: HRD's frames may hold half a million characters.
std::wstring hrdReplyText(const std::wstring& reply);

// The mode reply, trimmed; when it holds a ":", only what follows the first one, trimmed; cut at
// the field limit.
std::wstring hrdModeText(const std::wstring& reply);

// "[" + context + "] ", the context being "0" when HRD gave none.
std::wstring hrdCommandPrefix(const std::wstring& trimmedContext);

// The command that reads the mode: "get mode" when the probe answered with text, otherwise
// the drop-down read-out.
std::wstring hrdModeCommand(const std::wstring& prefix, const std::wstring& trimmedProbeReply);

// The whole live record of one HRD poll.
StationRecord buildHrdStatus(int64_t hertz, const std::wstring& mode, const std::wstring& mycall,
                             const std::wstring& opcall, const std::wstring& radio);

// The three CRLF-ended lines of "vantrel-hrd-controls.txt", before conversion to UTF-8.
std::wstring hrdControlsReport(const std::wstring& radio, const std::wstring& trimmedProbeReply,
                               const std::wstring& modeCommand);
