// Percent-encoding, form bodies, Base64 and "retry-after" values.
#include "net/encoding.hpp"
#include "net/http_client.hpp"

#include <gtest/gtest.h>

namespace velto::net {
namespace {

TEST(Encoding, UrlEncodeKeepsOnlyUnreservedBytes) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b&c=d", "a%20b%26c%3Dd"},
        {"/?#+%", "%2F%3F%23%2B%25"},
        {"h\xC3\xA9", "h%C3%A9"},
        {"\x01\x7F\xFF", "%01%7F%FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(url_encode(c.input), c.expected);
    }
}

TEST(Encoding, FormPairsKeepTheirOrderAndJoinWithSingleAmpersands) {
    const FormPairs pairs = {{"grant_type", "refresh_token"}, {"refresh token", "a b&c"}, {"", ""}};
    EXPECT_EQ(encode_form_pairs(pairs),
              (std::vector<std::string>{"grant_type=refresh_token", "refresh%20token=a%20b%26c", "="}));
    EXPECT_EQ(encode_form_body(pairs), "grant_type=refresh_token&refresh%20token=a%20b%26c&=");
    EXPECT_EQ(encode_form_body({}), "");
    EXPECT_EQ(encode_form_body({{"k", "v"}}), "k=v");
}

TEST(Encoding, Base64MatchesTheStandardVectors) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(base64_encode(c.input), c.expected);
    }
}

TEST(Encoding, RetryAfterIsAPlainDecimalNumber) {
    struct Case {
        const char* value;
        std::optional<std::uint64_t> expected;
    };
    const Case cases[] = {
        {"120", 120},
        {"+7", 7},
        {"0", 0},
        {"18446744073709551615", 18446744073709551615ULL},
        {"18446744073709551616", std::nullopt},
        {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
        {"-5", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"++1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parse_retry_after(c.value), c.expected);
    }
}

}  // namespace
}  // namespace velto::net
