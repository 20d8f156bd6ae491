// How the log names a network end point. Platform-free.
#pragma once

#include <string>

// "host:port", as every log line that names an address writes it.
std::string endpointText(const std::string& host, int port);
