// The Xbox app's games: ".GamingRoot" bytes, configurations, PowerShell's package lines (through a
// fake `powershell` on PATH) and drives in a temporary Wine prefix.
#include "stores/xbox.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace velto::stores {
namespace {

// Takes the Xbox store code from raw bytes up to finished game records. The first tests feed the
// parsers in memory, two of them through tables whose rows carry a name for the failure trace. The
// fixture tests write a fake command or a drive tree into a temporary directory and point PATH or
// WINEPREFIX at it before the call. The last one passes the folders found on the drives on to the
// scan for games.
std::vector<std::byte> bytes_of(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

// Eight bytes of header, then the name as UTF-16 with the low byte first: "Games" without an
// ending takes 8 + 10 = 18 bytes.
std::vector<std::byte> gaming_root(std::u16string_view name, bool terminated = true, std::string_view magic = "RGBX") {
    std::vector<std::byte> out;
    for (char c : magic) out.push_back(static_cast<std::byte>(c));
    for (int i = 0; i < 4; ++i) out.push_back(std::byte{0x01});
    for (char16_t unit : name) {
        out.push_back(static_cast<std::byte>(unit & 0xFF));
        out.push_back(static_cast<std::byte>(unit >> 8));
    }
    // The unit after the zero is a decoy: a reader that ran past the end would return
    // "XboxGamesx".
    if (terminated) out.insert(out.end(), {std::byte{0}, std::byte{0}, std::byte{'x'}, std::byte{0}});
    return out;
}

TEST(GamingRoot, ReadsTheNameAfterTheHeader) {
    auto odd = gaming_root(u"Games", false);
    // Half a unit, the 19th byte, which must be dropped; padded to a full unit it would give
    // "GamesA".
    odd.push_back(std::byte{0x41});
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        std::optional<std::string> expected;
    };
    // The pair is the units D83C DFAE and must become one code point in UTF-8, while either half
    // alone makes the whole name invalid. An empty name counts as none, with or without the zero
    // unit.
    const Case cases[] = {
        {"ended by a zero unit", gaming_root(u"XboxGames"), "XboxGames"},
        {"running to the end", gaming_root(u"XboxGames", false), "XboxGames"},
        {"a trailing odd byte", odd, "Games"},
        {"a surrogate pair", gaming_root(u"G\U0001F3AE"), "G\U0001F3AE"},
        {"a lone high surrogate", gaming_root(u"G\xD83C"), std::nullopt},
        {"a lone low surrogate", gaming_root(u"\xDF00G"), std::nullopt},
        {"exactly eight bytes", gaming_root(u"", false), std::nullopt},
        {"an empty name", gaming_root(u""), std::nullopt},
        {"another magic", gaming_root(u"XboxGames", true, "RGBY"), std::nullopt},
        {"too short", bytes_of({'R', 'G', 'B', 'X'}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_gaming_root(c.bytes), c.expected);
    }
}

TEST(XboxConfig, FindsAttributesByPlainSearch) {
    const std::string config = R"(<?xml version="1.0"?>
<Game configVersion="1">
  <Identity Name="Maker.Game" Publisher="CN=x" Version="1.0.0.0"/>
  <ShellVisuals DefaultDisplayName="Game &amp; More" PublisherDisplayName="Maker"/>
  <ExecutableList>
    <Executable Name="game.exe" Id="App"/>
  </ExecutableList>
</Game>)";
    struct Case {
        const char* name;
        std::string text;
        std::optional<XboxGameConfig> expected;
    };
    auto without_list = [&] {
        std::string text = config;
        text.replace(text.find("<ExecutableList>"), 16, "");
        return text;
    };
    // `from` must occur in the config: otherwise find gives npos and replace throws
    // std::out_of_range.
    auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = config;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // A search for "<Executable" also matches "<ExecutableList>", which has no Id, so the first
    // row expects the fallback "Game" and not "App". A missing or "ms-resource:" display name
    // gives way to the Identity name. Entities stay undecoded.
    const Case cases[] = {
        {"inside a list the list's tag is found first", config, XboxGameConfig{"Maker.Game", "Game &amp; More", "Game"}},
        {"a plain Executable", without_list(), XboxGameConfig{"Maker.Game", "Game &amp; More", "App"}},
        {"a resource name", replaced("Game &amp; More", "ms-resource:Title"), XboxGameConfig{"Maker.Game", "Maker.Game", "Game"}},
        {"no display name", replaced("DefaultDisplayName=", "Other="), XboxGameConfig{"Maker.Game", "Maker.Game", "Game"}},
        {"no Identity", replaced("<Identity", "<Id"), std::nullopt},
        {"Identity without Name", replaced(" Name=\"Maker.Game\"", ""), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_microsoft_game_config(c.text), c.expected);
    }
    EXPECT_EQ(xml_attribute_value("<a b=\"1\" c=\"2\">", "a", "c"), "2");
    // A value runs to the next quote, here the one that opens c's value.
    EXPECT_EQ(xml_attribute_value("<a b=\"1 c=\"2\">", "a", "b"), "1 c=");
    EXPECT_EQ(xml_attribute_value("<a b=\"1>", "a", "b"), std::nullopt);
    EXPECT_EQ(xml_attribute_value("<a b=\"1\"", "a", "b"), std::nullopt);
}

TEST(XboxPackages, SplitsLines) {
    EXPECT_EQ(split_appx_line("  A|B|C \r"), (AppxPackage{"A", "B|C"}));
    EXPECT_EQ(split_appx_line("|"), (AppxPackage{"", ""}));
    EXPECT_EQ(split_appx_line("no bar"), std::nullopt);
}

class XboxMachineTest : public ::testing::Test {
protected:
    testing::TempDir dir;

    // The stream is a temporary, closed at the end of its statement, so the text is written out
    // before the permissions change or a script runs.
    void write(const std::filesystem::path& path, const std::string& text, std::filesystem::perms perms = {}) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        if (perms != std::filesystem::perms{}) std::filesystem::permissions(path, perms);
    }
    // The explicit size keeps the zero bytes of UTF-16 text, where a bare pointer would stop at
    // the first.
    void write(const std::filesystem::path& path, const std::vector<std::byte>& bytes) {
        write(path, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
};

TEST_F(XboxMachineTest, ListsPackagesThroughPowerShellOnPath) {
    const auto bin = dir / "bin";
    // Other arguments make the script exit without output, so a changed command fails the
    // comparison below. Octal 377 is the byte FF, which is never valid in UTF-8.
    write(bin / "powershell",
          "#!/bin/sh\n"
          "[ \"$1 $2\" = \"-NoProfile -Command\" ] || exit 1\n"
          "[ \"$3\" = \"Get-AppxPackage | ForEach-Object { \\$_.Name + '|' + \\$_.PackageFamilyName }\" ] || exit 1\n"
          "printf 'Maker.Game|Maker.Game_8wekyb3d8bbwe\\r\\nno bar here\\n  Other | Fam\\n\\377|x\\n'\n",
          std::filesystem::perms::owner_all);
    {
        testing::EnvGuard path("PATH", (bin.string() + ":/usr/bin:/bin").c_str());
        // Only the ends of a line are trimmed, so spaces beside the bar stay. The line without a
        // bar is dropped, and the invalid byte becomes U+FFFD.
        EXPECT_EQ(list_appx_packages(), (std::vector<AppxPackage>{{"Maker.Game", "Maker.Game_8wekyb3d8bbwe"},
                                                                   {"Other ", " Fam"},
                                                                   {"\xEF\xBF\xBD", "x"}}));
    }
    // This directory is never created, so no powershell is found there.
    testing::EnvGuard no_path("PATH", (dir / "empty").string().c_str());
    EXPECT_TRUE(list_appx_packages().empty());
}

TEST_F(XboxMachineTest, FindsGamesFoldersOnEveryDriveAndTheGamesInThem) {
    const auto prefix = dir / "wine";
    testing::EnvGuard wine("WINEPREFIX", prefix.string().c_str());
    const auto c = prefix / "dosdevices" / "c:";
    const auto e = prefix / "dosdevices" / "e:";
    const auto f = prefix / "dosdevices" / "f:";
    write(c / ".GamingRoot", gaming_root(u"XboxGames"));
    // The backslash separates folders, so the name must lead two levels down, to Games/Xbox.
    write(e / ".GamingRoot", gaming_root(u"Games\\Xbox", false));
    write(f / ".GamingRoot", gaming_root(u"Broken", true, "XBGR"));

    const std::string config = R"(<Game><Identity Name="Maker.Game"/><ShellVisuals DefaultDisplayName="The Game"/>)"
                               R"(<Executable Name="g.exe" Id="App"/></Game>)";
    write(c / "XboxGames" / "The Game" / "Content" / "MicrosoftGame.config", config);
    write(c / "XboxGames" / "Empty" / "Content" / "readme.txt", "");
    write(c / "XboxGames" / "plain file", "");
    // E9 before a quote is not valid UTF-8; this config must yield no game, yet leave the others
    // listed.
    write(c / "XboxGames" / "Latin1" / "Content" / "MicrosoftGame.config", "<Identity Name=\"\xE9\"/>");
    write(e / "Games" / "Xbox" / "Other" / "Content" / "MicrosoftGame.config", R"(<Identity Name="Maker.Other"/>)");

    const auto folders = find_xbox_game_folders();
    EXPECT_EQ(folders, (std::vector<std::filesystem::path>{c / "XboxGames", e / "Games" / "Xbox"}));

    // The near match comes first to prove that names are compared with case. The launch string
    // joins the family name, "!" and the Executable's Id; Maker.Other has no package here and is
    // listed without one.
    auto games = scan_xbox_games(folders, {{"maker.game", "wrong_case"}, {"Maker.Game", "Maker.Game_fam"}});
    EXPECT_EQ(games, (std::vector<StoreGame>{
                         {"Xbox", "Maker.Game", "The Game", false, true, "shell:AppsFolder\\Maker.Game_fam!App",
                          (c / "XboxGames" / "The Game" / "Content").string(), std::nullopt},
                         {"Xbox", "Maker.Other", "Maker.Other", false, true, std::nullopt,
                          (e / "Games" / "Xbox" / "Other" / "Content").string(), std::nullopt},
                     }));
}

}  // namespace
}  // namespace velto::stores
