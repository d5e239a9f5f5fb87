// The command line: every option, the errors, and the default data folder.
#include "app/command_line.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace velto::app {
namespace {

// The fallback folder is a marker word, so a case expecting "DEFAULT" proves that no folder was
// taken from the arguments, whatever the environment holds.
ParsedCommandLine parse(std::vector<std::string_view> args) { return parse_command_line(args, "DEFAULT"); }

// Fills StartOptions by position, so the parameters must keep the order of its members: two flags
// swapped would still compile, and the cases would then expect the wrong option.
StartOptions options(std::string data_dir, bool play = false, bool reduced_motion = false, bool ready = false,
                     bool fullscreen = false) {
    return StartOptions{std::move(data_dir), play, reduced_motion, ready, fullscreen};
}

TEST(CommandLine, Cases) {
    struct Case {
        // Shown as the trace when the case fails, since the loop runs them all through the same
        // check.
        const char* name;
        std::vector<std::string_view> args;
        ParsedCommandLine expected;
    };
    // Arguments are taken from left to right, and an option with a value takes the next word even
    // if it looks like an option: "--data-dir" "--fullscreen" gives a folder named "--fullscreen"
    // and leaves fullscreen false. The first error or "--self-check" ends the parse, so "--bogus"
    // counts before "--self-check" but not after it.
    const Case cases[] = {
        {"nothing", {}, options("DEFAULT")},
        {"every flag", {"--mode", "play", "--fullscreen", "--reduced-motion", "--print-when-ready"},
         options("DEFAULT", true, true, true, true)},
        {"flags repeat", {"--fullscreen", "--fullscreen"}, options("DEFAULT", false, false, false, true)},
        {"last mode wins", {"--mode", "play", "--mode", "manage"}, options("DEFAULT")},
        {"last folder wins", {"--data-dir", "A", "--data-dir", "B"}, options("B")},
        {"folder value is taken whatever it is", {"--data-dir", "--fullscreen"}, options("--fullscreen")},
        {"mode value is taken whatever it is", {"--mode", "--fullscreen"}, OptionError{"unknown mode --fullscreen"}},
        {"unknown mode", {"--mode", "fast"}, OptionError{"unknown mode fast"}},
        {"mode is case-sensitive", {"--mode", "Play"}, OptionError{"unknown mode Play"}},
        {"mode without a value", {"--mode"}, OptionError{"--mode needs manage or play"}},
        {"folder without a value", {"--data-dir"}, OptionError{"--data-dir needs a folder"}},
        {"unknown option", {"--bogus"}, OptionError{"unknown option --bogus"}},
        {"capitals", {"--Mode", "play"}, OptionError{"unknown option --Mode"}},
        {"joined value", {"--mode=play"}, OptionError{"unknown option --mode=play"}},
        {"short help", {"-h"}, OptionError{"unknown option -h"}},
        {"help", {"--help"}, OptionError{"unknown option --help"}},
        {"plain word", {"games"}, OptionError{"unknown option games"}},
        {"first error stops", {"--bogus", "--mode"}, OptionError{"unknown option --bogus"}},
        {"self-check ignores the rest", {"--fullscreen", "--self-check", "--bogus"}, SelfCheckRequest{}},
        {"error before self-check", {"--bogus", "--self-check"}, OptionError{"unknown option --bogus"}},
        {"bytes that are not UTF-8", {"--data-dir", "\xff\xfe"}, options("\xff\xfe")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole result, so a case fails on the wrong kind of outcome as well as on a
        // wrong flag, folder or message.
        EXPECT_EQ(parse(c.args), c.expected);
    }
}

TEST(CommandLine, DefaultDataFolder) {
    using testing::EnvGuard;
    {
        // Both variables are set, which shows that XDG_DATA_HOME wins over HOME.
        EnvGuard data("XDG_DATA_HOME", "/x/data");
        EnvGuard home("HOME", "/home/a");
        EXPECT_EQ(default_data_folder(), std::filesystem::path("/x/data/Velto/data/Library"));
    }
    {
        // With all three unset the result is a relative path, so the folder it names depends on
        // the working directory.
        EnvGuard data("XDG_DATA_HOME", nullptr);
        EnvGuard state("XDG_STATE_HOME", nullptr);
        EnvGuard home("HOME", nullptr);
        EXPECT_EQ(default_data_folder(), std::filesystem::path("VeltoData/Library"));
    }
}

}  // namespace
}  // namespace velto::app
