// Which amateur band a frequency lies in. Platform-free.
#pragma once

#include <cstdint>
#include <string>

// The band's name ("20m"), or empty outside every band.
std::wstring bandFromFrequency(int64_t hertz);
