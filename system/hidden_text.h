// What the log and the diagnostic report never write of the text handed to them: a run of an
// API key in any form a key travels in, and the query string of a URL, where a dashboard's key
// is most often written. Platform-free, so that every form is tested natively.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

// The shortest run of a key's characters that is hidden wherever it appears: nothing written
// holds a key whole or this much of one.
constexpr size_t kSecretRun = 8;
// A key shorter than this is not looked for: hiding every occurrence of two or three characters
// would hide ordinary words instead.
constexpr size_t kShortestHiddenSecret = 4;

// The pieces of the keys that are looked for, by their length in bytes, worked out once for
// every text they are hidden from: each run of whole characters of a key that is the shortest
// to reach kSecretRun bytes (or the whole key, when it is shorter).
struct SecretPieces {
    std::map<size_t, std::unordered_set<std::string>> byWidth;
};

// The pieces of these keys (UTF-8); empty and too short keys are left out.
SecretPieces secretPiecesOf(const std::vector<std::string>& secrets);

// The text with every run of a key's characters of at least kSecretRun bytes, and so every run
// of kSecretRun characters (or the whole key, when it is shorter but at least
// kShortestHiddenSecret bytes), replaced by "[hidden]", whether the run is
// written as typed, percent-encoded (either case of hex, every byte or only some), form-encoded
// ('+' for a space) or as UTF-16 in either byte order.
std::string hideSecretRuns(const std::string& text, const SecretPieces& secrets);
std::string hideSecretRuns(const std::string& text, const std::vector<std::string>& secrets);

// The text with the query string of every URL ("scheme://...") read as "?… (N characters)":
// what it holds, a key or an ID, is nobody's business but the dashboard's. A query hidden
// already stays as it is.
std::string hideUrlQueries(const std::string& text);
