/*
 * Joins the parts as given, so "localhost" and 80 give "localhost:80".
 */
#include "base/endpoint_text.h"

std::string endpointText(const std::string& host, int port) { return host + ":" + std::to_string(port); }
