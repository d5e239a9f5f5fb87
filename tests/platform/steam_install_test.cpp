// Finding Steam: VELTO_STEAM_ROOT, a `reg` program on PATH, then the usual folders.
#include "platform/steam_install.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace velto::platform {
namespace {

namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::TempDir;

TEST(SteamInstall, ReadsSteamPathFromRegOutput) {
    struct Case {
        const char* name;
        std::string output;
        std::optional<std::string> path;
    };
    // The path is the text after the first REG_SZ, up to a second one if there is one, trimmed,
    // with slashes turned into backslashes. In "SteamPath\tREG_SZ\t x REG_SZ y" that text is "\t x
    // ", which leaves "x".
    const Case cases[] = {
        {"the usual output", "\r\nHKEY_CURRENT_USER\\Software\\Valve\\Steam\r\n    SteamPath    REG_SZ    c:/program files (x86)/steam\r\n\r\n",
         "c:\\program files (x86)\\steam"},
        {"another drive", "    SteamPath    REG_SZ    d:/games/steam\n", "d:\\games\\steam"},
        {"only the first SteamPath line counts", "SteamPath REG_SZ a/b\nSteamPath REG_SZ c/d\n", "a\\b"},
        {"up to a second REG_SZ", "SteamPath\tREG_SZ\t x REG_SZ y", "x"},
        {"Unicode white space is trimmed", "SteamPath REG_SZ\u00a0\u3000e:/steam\u2003", "e:\\steam"},
        {"broken UTF-8 reads as U+FFFD", "SteamPath REG_SZ f:/st\xffm", "f:\\st\uFFFDm"},
        {"no REG_SZ", "    SteamPath    REG_DWORD    0x1\n", std::nullopt},
        {"no SteamPath", "ERROR: The system was unable to find the specified registry key or value.\n", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(steam_path_from_reg_output(c.output), c.path);
    }
}

// The order of the members matters: the folders are built from `dir`, and the guards take pointers
// into `home` and `path_value`, so those must be initialised first.
class SteamRootTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path bin = dir / "bin";
    fs::path home = dir / "home";
    // With `bin` in front, a `reg` placed there is found before any other. The fallback avoids
    // building a string from a null pointer when PATH is unset.
    std::string path_value = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    EnvGuard no_root{"VELTO_STEAM_ROOT", nullptr};
    EnvGuard home_guard{"HOME", home.c_str()};
    EnvGuard path_guard{"PATH", path_value.c_str()};

    SteamRootTest() { fs::create_directories(bin); }

    // A fake `reg` that records its arguments, one a line, and prints `value` as SteamPath.
    void fake_reg(const std::string& value) {
        const fs::path script = bin / "reg";
        // The temporary stream closes at the end of this statement, so the whole script is written
        // before it can be run. `value` is pasted between single quotes and so must not contain
        // one.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s\\n' \"$@\" > '" + (dir / "reg-args").string() + "'\n"
                                 "printf '\\r\\nHKEY_CURRENT_USER\\\\Software\\\\Valve\\\\Steam\\r\\n'\n"
                                 "printf '    SteamPath    REG_SZ    %s\\r\\n\\r\\n' '" + value + "'\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    // A missing file reads as an empty string, which means the fake never ran: even without
    // arguments it would write a newline.
    std::string reg_args() {
        std::ifstream in(dir / "reg-args");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(SteamRootTest, TheVariableWinsUnchecked) {
    fake_reg((dir / "reg-steam").string());
    // The folder `reg` would name really exists, so only the variable's precedence can explain the
    // results below.
    fs::create_directories(dir / "reg-steam");
    for (const char* value : {"/does/not/exist", ""}) {
        SCOPED_TRACE(value);
        EnvGuard root("VELTO_STEAM_ROOT", value);
        EXPECT_EQ(find_steam_root(), fs::path(value));
    }
    EXPECT_EQ(reg_args(), "");  // reg is not asked
}

TEST_F(SteamRootTest, RegThenTheUsualFolders) {
    const fs::path reg_steam = dir / "reg steam";
    fake_reg(reg_steam.string());
    fs::create_directories(home / ".steam" / "steam");
    EXPECT_EQ(find_steam_root(), home / ".steam" / "steam");  // the registry's folder does not exist
    // The fake overwrites its file on each run, so this is exactly the argument list of the latest
    // query.
    EXPECT_EQ(reg_args(), "query\nHKCU\\Software\\Valve\\Steam\n/v\nSteamPath\n");

    // Folders are added from least to most preferred while the earlier ones stay, so each new
    // answer proves its precedence over the last.
    fs::create_directories(home / ".local" / "share" / "Steam");
    EXPECT_EQ(find_steam_root(), home / ".local" / "share" / "Steam");

    fs::create_directories(reg_steam);
    EXPECT_EQ(find_steam_root(), reg_steam);
}

TEST_F(SteamRootTest, WithoutRegOrFoldersThereIsNoSteam) {
    // This replaces the whole PATH, so a `reg` installed on the machine cannot answer either.
    EnvGuard only_bin("PATH", bin.c_str());  // no reg here
    EXPECT_EQ(find_steam_root(), std::nullopt);
    fs::create_directories(home / ".steam");
    std::ofstream(home / ".steam" / "steam") << "not a folder";
    EXPECT_EQ(find_steam_root(), std::nullopt);
    fs::create_directories(home / ".local" / "share");
    fs::create_directory_symlink(dir.path(), home / ".local" / "share" / "Steam");  // links are followed
    // The answer is the path of the link itself, not the folder it points to.
    EXPECT_EQ(find_steam_root(), home / ".local" / "share" / "Steam");
}

}  // namespace
}  // namespace velto::platform
