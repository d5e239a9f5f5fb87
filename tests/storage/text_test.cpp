// Trimming typed text of Unicode white space.
#include "storage/text.hpp"

#include <gtest/gtest.h>

namespace velto::storage {
namespace {

TEST(TrimWhiteSpace, TrimsEveryUnicodeSpaceAndNothingElse) {
    struct Case {
        std::string_view text;
        std::string_view trimmed;
    };
    // Partial and stray bytes matter as much as the spaces. \xe3\x80 is the first two bytes of
    // U+3000, so a loose match would eat it. The lone \x80 after "x " stops trimming from the
    // right, so the space before it stays.
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {" \t\n\r\v\f a b \t", "a b"},
        {"\u00a0\u2003\u3000Éclair\u2029\u0085", "Éclair"},
        {"\u200bzero width\u200b", "\u200bzero width\u200b"},  // not White_Space
        {"ä", "ä"},
        {" \xff ", "\xff"},                                    // broken UTF-8 is kept, not eaten
        {"\xe3\x80 x", "\xe3\x80 x"},
        {"x \x80", "x \x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(trim_white_space(c.text), c.trimmed);
    }
}

TEST(SortTitle, TrimsThenLowercasesFully) {
    // ASCII lowercasing would fail here: U+0130 becomes two code points, i and U+0307, and U+1E9E
    // becomes U+00DF.
    EXPECT_EQ(sort_title("  \u0130stanbul \u00c9T\u00c9 \u1e9e\u3000"), "i\u0307stanbul \u00e9t\u00e9 \u00df");
    EXPECT_EQ(sort_title("\u00a0"), "");
}

}  // namespace
}  // namespace velto::storage
