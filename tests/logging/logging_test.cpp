// The log filter: parsing directives and choosing a target's level.
#include "logging/logging.hpp"

#include <gtest/gtest.h>

namespace velto::logging {
namespace {

using spdlog::level::level_enum;

// Checks the log filter in two steps: a comma-separated text becomes a list of directives, and a
// target's level is then looked up in that list. A bad entry costs only itself, never the rest of
// the text.
TEST(LogFilter, DirectivesParseAndBadOnesAreSkipped) {
    EXPECT_EQ(parse_directives(""), std::vector<Directive>{});
    // A bare level gets the empty target. The extra parentheses keep the macro from splitting its
    // arguments at the commas inside the braces.
    EXPECT_EQ(parse_directives("info"), (std::vector<Directive>{{"", level_enum::info}}));
    EXPECT_EQ(parse_directives(" warn , velto::ui = debug ,nonsense,velto::sound=loud,=info,,velto=trace"),
              (std::vector<Directive>{{"", level_enum::warn}, {"velto::ui", level_enum::debug}, {"velto", level_enum::trace}}));
}

TEST(LogFilter, MostSpecificTargetWins) {
    // The broad velto=warn stands last on purpose: velto::ui still gets debug, so length of match
    // decides, not order.
    const auto directives = parse_directives("info,velto::ui=debug,velto::ui::trailers=off,velto=warn");
    struct Case {
        const char* target;
        level_enum level;
    };
    const Case cases[] = {
        {"velto::ui", level_enum::debug},
        {"velto::ui::grid", level_enum::debug},
        {"velto::ui::trailers", level_enum::off},
        {"velto::uix", level_enum::warn},  // a parent only at a "::" boundary
        {"velto::storage", level_enum::warn},
        {"qt", level_enum::info},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(level_for(directives, c.target), c.level);
    }
    EXPECT_EQ(level_for({}, "velto::ui"), level_enum::err);  // no filter: errors only
    EXPECT_EQ(level_for(parse_directives("bogus"), "velto::ui"), level_enum::err);
}

}  // namespace
}  // namespace velto::logging
