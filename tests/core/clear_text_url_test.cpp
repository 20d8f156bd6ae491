#include "posting/clear_text_url.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
    const char* name;
    const wchar_t* url;
    bool clearText;
};

class ClearTextUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ClearTextUrl, PlainHttpOffThisPcSendsTheKeyInClearText) {
    EXPECT_EQ(sendsKeyInClearText(GetParam().url), GetParam().clearText) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClearTextUrl,
    ::testing::Values(
        // Encrypted, or not a URL the Poster can post to: no warning.
        UrlCase{"https", L"https://wp.example.org/board", false},
        UrlCase{"https_upper_case", L"HTTPS://wp.example.org", false},
        UrlCase{"empty", L"", false},
        UrlCase{"no_scheme", L"wp.example.org/board", false},
        UrlCase{"host_and_port_without_scheme", L"wp.example.org:80/board", false},
        UrlCase{"other_scheme", L"ftp://wp.example.org/", false},
        UrlCase{"https_with_http_in_path", L"https://wp.example.org/http://x", false},
        // Plain http to this PC's loopback names.
        UrlCase{"loopback_ip", L"http://127.0.0.1/board", false},
        UrlCase{"loopback_ip_port", L"http://127.0.0.1:8080/board", false},
        UrlCase{"localhost", L"http://localhost", false},
        UrlCase{"localhost_port_query", L"http://localhost:80?x=1", false},
        UrlCase{"scheme_and_host_any_case", L"HtTp://LocalHost:8080/", false},
        UrlCase{"trailing_dot", L"http://localhost./board", false},
        UrlCase{"loopback_ip_trailing_dot", L"http://127.0.0.1.:80", false},
        UrlCase{"ipv6_loopback", L"http://[::1]:8080/board", false},
        UrlCase{"ipv6_loopback_no_port", L"http://[::1]/", false},
        UrlCase{"user_part", L"http://user:secret@127.0.0.1:8080/", false},
        UrlCase{"remote_name_as_user_part", L"http://wp.example.org@localhost/", false},
        UrlCase{"blanks_around", L"  http://localhost/  ", false},
        UrlCase{"fragment", L"http://localhost#wp.example.org", false},
        // Plain http anywhere else.
        UrlCase{"remote_name", L"http://wp.example.org/board", true},
        UrlCase{"remote_name_upper_scheme", L"HTTP://wp.example.org", true},
        UrlCase{"remote_ip_port", L"http://192.168.1.20:8080/wp", true},
        UrlCase{"blanks_around_remote", L" http://wp.example.org ", true},
        UrlCase{"other_loopback_address", L"http://127.0.0.2/", true},
        UrlCase{"loopback_shorthand", L"http://127.1/", true},
        UrlCase{"any_address", L"http://0.0.0.0/", true},
        UrlCase{"localhost_as_user_part", L"http://localhost@wp.example.org/", true},
        UrlCase{"localhost_as_subdomain", L"http://localhost.example.org/", true},
        UrlCase{"loopback_ip_as_subdomain", L"http://127.0.0.1.example.org/", true},
        UrlCase{"two_trailing_dots", L"http://localhost../", true},
        UrlCase{"ipv6_other", L"http://[fe80::1]:8080/", true},
        UrlCase{"ipv6_mapped_loopback", L"http://[::ffff:127.0.0.1]/", true},
        UrlCase{"ipv6_unclosed", L"http://[::1/", true},
        UrlCase{"ipv6_loopback_as_user_part", L"http://[::1]@wp.example.org/", true},
        UrlCase{"several_user_parts", L"http://a@wp.example.org@127.0.0.1/", true},
        UrlCase{"backslashes", L"http:\\\\wp.example.org\\board", true},
        UrlCase{"backslash_ends_host", L"http://wp.example.org\\@localhost/", true},
        UrlCase{"no_slashes", L"http:wp.example.org", true},
        UrlCase{"empty_host", L"http:///board", true},
        UrlCase{"encoded_dot", L"http://127.0.0.1%2e/", true}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

}  // namespace
