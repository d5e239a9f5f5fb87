// The autostart entry under a temporary XDG_CONFIG_HOME.
#include "platform/autostart.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace velto::platform {
namespace {

using testing::EnvGuard;
using testing::TempDir;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AutostartTest : public ::testing::Test {
protected:
    TempDir config;
    EnvGuard guard{"XDG_CONFIG_HOME", config.path().c_str()};
    std::filesystem::path entry = config.path() / "autostart" / "velto.desktop";
};

TEST_F(AutostartTest, EnableTwiceThenDisable) {
    EXPECT_EQ(autostart_entry_path(), entry);
    EXPECT_FALSE(autostart_enabled());
    EXPECT_FALSE(autostart_arguments());

    ASSERT_TRUE(set_autostart(true, "/opt/velto/bin/velto"));
    EXPECT_TRUE(autostart_enabled());
    const std::string first = read_file(entry);
    EXPECT_EQ(first, "[Desktop Entry]\nType=Application\nName=Velto\nExec=\"/opt/velto/bin/velto\" --mode play --fullscreen\n");
    ASSERT_TRUE(set_autostart(true, "/opt/velto/bin/velto"));
    EXPECT_EQ(read_file(entry), first);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry.parent_path()), {}), 1);

    ASSERT_TRUE(set_autostart(false, "/opt/velto/bin/velto"));
    EXPECT_FALSE(autostart_enabled());
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Disabling again, with no entry left, still succeeds.
    EXPECT_TRUE(set_autostart(false, "/opt/velto/bin/velto"));
}

TEST_F(AutostartTest, AwkwardPathsAreWrittenEscapedAndReadBack) {
    // Inside the quotes `"`, backquote, `$` and `\` take a backslash, `%` is doubled, and then every
    // backslash of the line is doubled once more as the file's own string escape.
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/home/a b/My Games/velto", R"(Exec="/home/a b/My Games/velto" --mode play --fullscreen)"},
        {"/tmp/say \"hi\"/velto", R"(Exec="/tmp/say \\"hi\\"/velto" --mode play --fullscreen)"},
        {"/tmp/$HOME/velto", R"(Exec="/tmp/\\$HOME/velto" --mode play --fullscreen)"},
        {"/tmp/`cmd`/velto", R"(Exec="/tmp/\\`cmd\\`/velto" --mode play --fullscreen)"},
        {"/tmp/back\\slash/velto", R"(Exec="/tmp/back\\\\slash/velto" --mode play --fullscreen)"},
        {"/tmp/100% sure/velto", R"(Exec="/tmp/100%% sure/velto" --mode play --fullscreen)"},
        {"/tmp/it's/velto", R"(Exec="/tmp/it's/velto" --mode play --fullscreen)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(set_autostart(true, c.path));
        EXPECT_EQ(read_file(entry), std::string("[Desktop Entry]\nType=Application\nName=Velto\n") + c.exec + "\n");
        const std::vector<std::string> expected{c.path, "--mode", "play", "--fullscreen"};
        EXPECT_EQ(autostart_arguments(), expected);
    }
}

TEST_F(AutostartTest, FailuresAreReported) {
    // An entry that unlink cannot remove (a folder with something in it) stays, and says why.
    std::filesystem::create_directories(entry / "inside");
    const auto disabled = set_autostart(false, "/opt/velto");
    ASSERT_FALSE(disabled);
    EXPECT_NE(disabled.error().find("couldn't remove"), std::string::npos) << disabled.error();
    EXPECT_TRUE(std::filesystem::exists(entry));

    // An autostart "folder" that is a file cannot take an entry.
    std::filesystem::remove_all(config.path() / "autostart");
    std::ofstream(config.path() / "autostart") << "not a folder";
    const auto enabled = set_autostart(true, "/opt/velto");
    ASSERT_FALSE(enabled);
    EXPECT_FALSE(enabled.error().empty());
    EXPECT_FALSE(autostart_enabled());
}

TEST(Autostart, RunningProgramPath) {
    const auto path = running_program_path();
    ASSERT_TRUE(path) << path.error();
    EXPECT_TRUE(std::filesystem::is_regular_file(*path));
}

}  // namespace
}  // namespace velto::platform
