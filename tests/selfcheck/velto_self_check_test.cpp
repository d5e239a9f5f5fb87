// "velto --self-check" as a person runs it on a machine without a screen.
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <sqlite3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace velto::selfcheck {
namespace {

TEST(VeltoSelfCheck, ThreeLinesAndSuccessOffscreen) {
    // HOME points at a fresh empty folder, so whatever the program creates there is noticed at the
    // end. XDG_DATA_HOME is emptied too, since a value inherited from the caller could lead the
    // data elsewhere.
    testing::TempDir home;
    const auto result = testing::run_process(VELTO_BINARY, {"--self-check"},
                                             {{"QT_QPA_PLATFORM", "offscreen"},
                                              {"HOME", home.path().string()},
                                              {"XDG_DATA_HOME", ""},
                                              {"DISPLAY", ""},
                                              {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    // The pixel count must start with 1 to 9, so a window with 0 drawn pixels can't match.
    // regex_match has to cover the whole of standard output, so an extra line fails as well.
    const std::regex lines(std::string("ok   search: SQLite ") + sqlite3_libversion() +
                           " with FTS5\n"
                           "ok   controller: SDL 2\\.[0-9]+\\.[0-9]+ on its own thread, [0-9]+ controller\\(s\\)\n"
                           "ok   window: [0-9]+x[0-9]+ window drew the wordmark \\([1-9][0-9]* pixels\\)\n");
    EXPECT_TRUE(std::regex_match(result.out, lines)) << result.out;
    // Nothing was made in the data folder's place.
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

// No platform is forced and both display variables are empty rather than removed; the expected
// message shows that empty counts as unset.
TEST(VeltoSelfCheck, NoDisplayFailsTheWindowCheckWithItsLine) {
    testing::TempDir home;
    const auto result = testing::run_process(
        VELTO_BINARY, {"--self-check"},
        {{"QT_QPA_PLATFORM", ""}, {"HOME", home.path().string()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    const std::regex first_two("ok   search: [^\n]+\nok   controller: [^\n]+\n");
    // match_continuous ties the match to the start of the output, so nothing may come before the
    // search line.
    ASSERT_TRUE(std::regex_search(result.out, first_two, std::regex_constants::match_continuous)) << result.out;
    EXPECT_TRUE(result.out.ends_with(
        "\nFAIL window: no display to draw on: DISPLAY and WAYLAND_DISPLAY are unset (QT_QPA_PLATFORM=offscreen "
        "draws without one)\n"))
        << result.out;
    // With the first two lines and the ending already matched, three newlines rule out further
    // lines between them.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3);
}

}  // namespace
}  // namespace velto::selfcheck
