// The text encodings that requests are built from: percent-encoding, form bodies and Base64.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::net {

/// One (key, value) pair of a form body; a form keeps its pairs in order.
using FormPairs = std::vector<std::pair<std::string, std::string>>;

/// Keeps ASCII letters, digits and "-", ".", "_", "~"; every other byte of the UTF-8 text becomes
/// "%" and two upper-case hexadecimal digits.
std::string url_encode(std::string_view text);

/// One "key=value" text per pair, both sides percent-encoded with url_encode, in the pairs' order.
std::vector<std::string> encode_form_pairs(const FormPairs& pairs);

/// The form body of `pairs`: encode_form_pairs joined with "&"; empty for no pairs.
std::string encode_form_body(const FormPairs& pairs);

/// RFC 4648 Base64 with the standard alphabet and padding.
std::string base64_encode(std::string_view bytes);

}  // namespace velto::net
