// Small text helpers shared by the storage operations.
#pragma once

#include "storage/db.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace velto::storage {

/// Decodes the UTF-8 sequence that starts at `text[at]` into `out`; returns its length in bytes, or
/// 0 when the bytes there are not well-formed UTF-8.
std::size_t decode_utf8_at(std::string_view text, std::size_t at, char32_t& out);

/// Whether `text` is well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool is_valid_utf8(std::string_view text);

/// Whether `c` has Unicode's White_Space property.
bool is_white_space(char32_t c);

/// `text` without the characters of Unicode's White_Space property at either end (UTF-8).
std::string_view trim_white_space(std::string_view text);

/// The sort title every writer of game rows stores: `title` trimmed of white space, then lowercased
/// with the full Unicode lowercase mapping.
std::string sort_title(std::string_view title);

/// The trimmed `wished` name (or `fallback` when nothing is left), followed by " 2", " 3" ... until
/// `taken` says the name is free. An error of `taken` ends the search.
Result<std::string> first_free_name(std::string_view wished, std::string_view fallback,
                                    const std::function<Result<bool>(const std::string&)>& taken);

}  // namespace velto::storage
