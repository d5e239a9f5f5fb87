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

TEST_F(AutostartTest, AwkwardPathsRoundTrip) {
    const char* paths[] = {
        "/home/a b/My Games/velto",
        "/tmp/say \"hi\"/velto",
        "/tmp/back\\slash/$HOME/`cmd`/velto",
        "/tmp/100% sure/velto",
        "/tmp/it's/velto",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(set_autostart(true, path));
        const std::vector<std::string> expected{path, "--mode", "play", "--fullscreen"};
        EXPECT_EQ(autostart_arguments(), expected);
    }
    EXPECT_EQ(autostart_command("/a \"b\"/c"), "\"/a \\\"b\\\"/c\" --mode play --fullscreen");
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
