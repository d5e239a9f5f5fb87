// Known folders from the XDG variables and $HOME.
#include "platform/known_folders.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace velto::platform {
namespace {

using testing::EnvGuard;

TEST(KnownFolders, XdgVariablesThenHome) {
    struct Case {
        const char* name;
        const char* data_home;
        const char* state_home;
        const char* home;
        std::optional<std::string> roaming;
        std::optional<std::string> local;
    };
    // Rows go from variables to expected folders. With "rel/state" as the state variable and
    // "/home/a" as home, the relative value is passed over and the answer is
    // "/home/a/.local/state"; a relative home gives no folder at all.
    const Case cases[] = {
        {"xdg", "/x/data", "/x/state", "/home/a", "/x/data", "/x/state"},
        {"home", nullptr, nullptr, "/home/a", "/home/a/.local/share", "/home/a/.local/state"},
        {"empty and relative ignored", "", "rel/state", "/home/a", "/home/a/.local/share", "/home/a/.local/state"},
        {"nothing", nullptr, nullptr, nullptr, std::nullopt, std::nullopt},
        {"relative home", nullptr, nullptr, "home", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guards last for one round, so both calls below see the variables of their own row
        // only.
        EnvGuard data("XDG_DATA_HOME", c.data_home);
        EnvGuard state("XDG_STATE_HOME", c.state_home);
        EnvGuard home("HOME", c.home);
        const auto roaming = roaming_app_data_folder();
        const auto local = local_app_data_folder();
        // Compared as strings to pin the exact spelling: path equality would let a doubled slash
        // pass.
        EXPECT_EQ(roaming ? std::optional<std::string>(roaming->string()) : std::nullopt, c.roaming);
        EXPECT_EQ(local ? std::optional<std::string>(local->string()) : std::nullopt, c.local);
    }
}

}  // namespace
}  // namespace velto::platform
