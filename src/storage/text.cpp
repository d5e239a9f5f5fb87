// Unicode-aware trimming of UTF-8 text.
#include "storage/text.hpp"

#include "storage/lower_case.hpp"

#include <cstdint>

namespace velto::storage {

// Trims, decodes and checks UTF-8 text for titles and names. trim_white_space walks in from both
// ends, with decode_utf8_at turning bytes into a code point and this test judging it; sort_title
// and first_free_name build on its result. is_valid_utf8 stands apart and applies its own byte
// ranges. A trimmed result is a view into the caller's bytes, so it must not outlive them.
bool is_white_space(char32_t c) {
    switch (c) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020:
    case 0x0085: case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// `at` must lie inside `text`, because the lead byte is read without a check. `out` is written
// only on success.
std::size_t decode_utf8_at(std::string_view text, std::size_t at, char32_t& out) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    // The mask keeps the lead's value bits: 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4. For E2 80
    // 83 the value goes from 0x2 to 0x80 to 0x2003.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3F);
    }
    out = c;
    return length;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        // Four leads narrow this range: E0 and F0 raise the minimum against overlong forms, ED
        // lowers the maximum against surrogates (ED A0 80 would be U+D800), and F4 lowers it
        // against values past U+10FFFF.
        unsigned low = 0x80;
        unsigned high = 0xBF;  // the range of the second byte
        // C0 and C1 are left out because they could only start overlong forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (at + length > text.size()) return false;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return false;
        }
        at += length;
    }
    return true;
}

namespace {

// The start of the UTF-8 sequence that ends just before `end`.
std::size_t sequence_start(std::string_view text, std::size_t end) {
    // `end` must be at least 1. The walk back covers at most three continuation bytes, as a
    // sequence has no more than four bytes.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    char32_t c = 0;
    while (begin < text.size()) {
        const std::size_t length = decode_utf8_at(text, begin, c);
        if (length == 0 || !is_white_space(c)) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = sequence_start(text, end);
        // The sequence must reach exactly to `end`. A space followed by a stray 0x80 decodes to
        // length 1 where 2 is needed, so both bytes stay.
        if (decode_utf8_at(text, start, c) != end - start || !is_white_space(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string sort_title(std::string_view title) {
    return lower_case(trim_white_space(title));
}

Result<std::string> first_free_name(std::string_view wished, std::string_view fallback,
                                    const std::function<Result<bool>(const std::string&)>& taken) {
    std::string base(trim_white_space(wished));
    if (base.empty()) base = fallback;
    std::string candidate = base;
    for (std::int64_t counter = 2;; ++counter) {
        auto clash = taken(candidate);
        if (!clash) return std::unexpected(clash.error());
        if (!*clash) return candidate;
        // Built from `base` each time, so numbers do not pile up: with "Games" and "Games 2"
        // taken, the result is "Games 3".
        candidate = base + " " + std::to_string(counter);
    }
}

}  // namespace velto::storage
