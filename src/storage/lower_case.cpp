// Full Unicode lower-casing through ICU: its root-locale mapping has the one-to-many cases and the
// final-sigma rule that a per-character table lacks.
#include "storage/lower_case.hpp"

#include <unicode/ustring.h>

#include <climits>
#include <cstdint>

namespace velto::storage {

namespace {

// Bytes of multi-byte UTF-8 characters lie outside A to Z, so they pass through unchanged. That
// makes this usable as the fallback for any input.
std::string ascii_lower_case(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Runs an ICU conversion twice: once to learn the length it needs, once into `out`.
template <class Out, class Convert>
bool convert_into(Out& out, Convert convert) {
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = convert(nullptr, 0, status);
    // On the measuring call an overflow is the expected answer, since the capacity is 0; the
    // length is still valid.
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) return false;
    out.resize(static_cast<std::size_t>(length));
    // ICU functions do nothing when handed a failed status, so the overflow must be cleared before
    // the real call.
    status = U_ZERO_ERROR;
    convert(out.data(), length, status);
    return U_SUCCESS(status);
}

}  // namespace

std::string lower_case(std::string_view text) {
    // ICU takes lengths as 32-bit integers, so longer text gets the ASCII treatment.
    if (text.empty() || text.size() > INT32_MAX) return ascii_lower_case(text);
    const auto size = static_cast<std::int32_t>(text.size());

    std::u16string wide;
    // Malformed UTF-8 makes this step fail, which leads to the fallback.
    const bool decoded = convert_into(wide, [&](UChar* dest, std::int32_t capacity, UErrorCode& status) {
        std::int32_t length = 0;
        u_strFromUTF8(dest, capacity, &length, text.data(), size, &status);
        return length;
    });
    if (!decoded) return ascii_lower_case(text);

    std::u16string lowered;
    const auto wide_size = static_cast<std::int32_t>(wide.size());
    // The result is measured anew because lowering can change the length: "İ" grows from one
    // UTF-16 unit to two.
    const bool mapped = convert_into(lowered, [&](UChar* dest, std::int32_t capacity, UErrorCode& status) {
        return u_strToLower(dest, capacity, wide.data(), wide_size, "", &status);
    });
    if (!mapped) return ascii_lower_case(text);

    std::string out;
    const auto lowered_size = static_cast<std::int32_t>(lowered.size());
    const bool encoded = convert_into(out, [&](char* dest, std::int32_t capacity, UErrorCode& status) {
        std::int32_t length = 0;
        u_strToUTF8(dest, capacity, &length, lowered.data(), lowered_size, &status);
        return length;
    });
    return encoded ? out : ascii_lower_case(text);
}

}  // namespace velto::storage
