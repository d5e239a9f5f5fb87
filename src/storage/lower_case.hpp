// Unicode lower-casing, which turns a title into the sort title that orders the library.
#pragma once

#include <string>
#include <string_view>

namespace velto::storage {

/// `text` (UTF-8) in lower case by Unicode's full, locale-independent mapping: a capital may become
/// more than one character ("İ" gives "i̇"), and a capital sigma at a word's end becomes "ς".
/// Nothing else changes. Text that is not well-formed UTF-8 has only its ASCII letters lowered.
std::string lower_case(std::string_view text);

}  // namespace velto::storage
