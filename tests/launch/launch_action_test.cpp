// Which copy of a game Play or Install uses, and the links it hands to the desktop.
#include "launch/launch_action.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velto::launch {
namespace {

using storage::LaunchTarget;

// Builds a game's copy from the fields these tables vary; the rest keep their defaults. The
// source, key and state are plain text and are compared exactly, so a case can pass a misspelt one
// to see it refused. With no program given, the copy has none, which sends it to the rules that
// use a link.
LaunchTarget copy(std::string source, std::string key, std::string state, std::optional<std::string> program = {}) {
    LaunchTarget target;
    target.source = std::move(source);
    target.source_key = std::move(key);
    target.install_state = std::move(state);
    target.program = std::move(program);
    return target;
}

// An expected action holds either a link or a program path. The label is part of it, so a right
// link under the wrong label fails too.
LaunchAction link(std::string text, std::string_view label) { return {std::move(text), std::nullopt, label}; }
// A program is expected under PLAY, since there must be something on disk to run.
LaunchAction program(std::string path) { return {{}, std::filesystem::path(path), PLAY}; }

TEST(LaunchAction, RulesInOrder) {
    struct Case {
        const char* name;
        std::vector<LaunchTarget> targets;
        std::optional<LaunchAction> action;
    };
    // The order these cases fix is installed Steam, Local, an installed copy's program, a Steam
    // install, an Epic install, then GOG. A Local copy runs its key as the path whatever its
    // state. For Steam and Epic, any state but the exact word "installed" means Install. GOG's
    // link is labeled Install even for an installed copy. A copy that fits no rule is passed over,
    // and if none fits there is no action.
    const Case cases[] = {
        {"no copies", {}, std::nullopt},
        {"an Xbox copy without a program", {copy("Xbox", "xbox.game", "installed")}, std::nullopt},
        {"an Xbox copy with a program, not installed", {copy("Xbox", "x", "not_installed", "shell:AppsFolder\\F!A")},
         std::nullopt},
        {"a Steam key that is not a number", {copy("Steam", "440a", "installed")}, std::nullopt},
        {"an empty Steam key", {copy("Steam", "", "installed")}, std::nullopt},
        {"installed Steam", {copy("Steam", "440", "installed")}, link("steam://run/440", PLAY)},
        {"Steam not installed", {copy("Steam", "440", "not_installed")}, link("steam://run/440", INSTALL)},
        {"installed Steam wins over Local", {copy("Local", "/games/a/run.sh", "installed"), copy("Steam", "10", "installed")},
         link("steam://run/10", PLAY)},
        {"Local wins over installed Epic", {copy("Epic", "ns:cat:app", "installed"), copy("Local", "/g/run", "unknown")},
         program("/g/run")},
        {"Local with an empty key is skipped", {copy("Local", "", "installed"), copy("GOG", "7", "installed")},
         link("goggalaxy://openGameView/7", INSTALL)},
        {"installed Epic with a program runs it", {copy("Epic", "ns:cat:app", "installed", "/epic/game/run")},
         program("/epic/game/run")},
        {"installed Epic without a program", {copy("Epic", "ns:cat:app", "installed")},
         link("com.epicgames.launcher://apps/ns%3Acat%3Aapp?action=launch&silent=true", PLAY)},
        {"Epic not installed", {copy("Epic", "ns:cat:app", "not_installed")},
         link("com.epicgames.launcher://apps/ns%3Acat%3Aapp?action=install&silent=true", INSTALL)},
        {"a shell address is a link", {copy("Xbox", "x", "installed", "shell:AppsFolder\\Family!App")},
         link("shell:AppsFolder\\Family!App", PLAY)},
        {"\"shel\" is too short to be a shell address", {copy("GOG", "1", "installed", "shel")}, program("shel")},
        {"\"shell:\" alone is a shell address", {copy("GOG", "1", "installed", "shell:")}, link("shell:", PLAY)},
        {"an installed program wins over a Steam install", {copy("Steam", "5", "not_installed"), copy("GOG", "1", "installed", "/gog/run")},
         program("/gog/run")},
        {"a Steam install wins over an Epic install", {copy("Epic", "e", "not_installed"), copy("Steam", "5", "unknown")},
         link("steam://run/5", INSTALL)},
        {"an Epic install wins over GOG", {copy("GOG", "9", "installed"), copy("Epic", "e", "not_installed")},
         link("com.epicgames.launcher://apps/e?action=install&silent=true", INSTALL)},
        {"GOG, installed or not", {copy("GOG", "1207", "installed")}, link("goggalaxy://openGameView/1207", INSTALL)},
        {"the first copy of a rule decides", {copy("Steam", "1", "installed"), copy("Steam", "2", "installed")},
         link("steam://run/1", PLAY)},
        {"sources compare case-sensitively", {copy("steam", "440", "installed"), copy("STEAM", "441", "installed")},
         std::nullopt},
        {"install states compare case-sensitively", {copy("Steam", "440", "Installed")}, link("steam://run/440", INSTALL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of the copies matters only within one rule: Steam listed after Local still
        // wins, but of two installed Steam copies the first is taken.
        EXPECT_EQ(launch_action_for_target(c.targets), c.action);
    }
}

TEST(LaunchAction, TheFolderToWatch) {
    // Takes the copy by value and hands it back with a folder, so a case can add one inline.
    const auto in = [](LaunchTarget target, std::string folder) {
        target.folder = std::move(folder);
        return target;
    };
    // The folders Steam reported, by app number. They are looked up by number, not by text, which
    // is why the key "+10" finds the entry for 10.
    const std::map<std::uint32_t, std::filesystem::path> steam{{440, "/steam/common/Tf"}, {10, "/steam/common/Cs"}};
    struct Case {
        const char* name;
        std::vector<LaunchTarget> targets;
        std::optional<std::filesystem::path> folder;
    };
    // The first installed Steam copy is looked up; if Steam reported no folder for it, the first
    // installed copy that has a folder of its own is used. In the case with four copies, Steam 7
    // is unknown, the Epic copy is not installed, and GOG comes before Local, so the result is
    // /gog/a. The key past 32 bits is 4294967296 + 440: cut down to 32 bits it would wrongly find
    // the folder of 440.
    const Case cases[] = {
        {"no copies", {}, std::nullopt},
        {"installed Steam: the folder Steam reported", {in(copy("GOG", "1", "installed"), "/gog/a"), copy("Steam", "440", "installed")},
         "/steam/common/Tf"},
        {"a leading plus is the same app", {copy("Steam", "+10", "installed")}, "/steam/common/Cs"},
        {"Steam reported none: the first installed copy's folder",
         {copy("Steam", "7", "installed"), in(copy("Epic", "e", "not_installed"), "/epic/e"),
          in(copy("GOG", "1", "installed"), "/gog/a"), in(copy("Local", "/x/run", "installed"), "/x")},
         "/gog/a"},
        {"only the first installed Steam copy is looked up", {copy("Steam", "7", "installed"), copy("Steam", "440", "installed")},
         std::nullopt},
        {"Steam not installed is not looked up", {copy("Steam", "440", "not_installed")}, std::nullopt},
        {"a key past 32 bits", {copy("Steam", "4294967736", "installed")}, std::nullopt},
        {"no installed copy with a folder", {in(copy("GOG", "1", "unknown"), "/gog/a")}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(watch_folder_for_targets(c.targets, steam), c.folder);
    }
}

// The second argument picks install over launch. Only the colons between the parts of the key
// become %3A; a space, & or ? goes through as it is, so "a b&c?:d" turns into "a b&c?%3Ad". An
// empty key still gives a link, with nothing after apps/, so it is not refused here.
TEST(LaunchAction, EpicLinkEscapesOnlyColons) {
    EXPECT_EQ(epic_launch_link("ns:cat:app", false), "com.epicgames.launcher://apps/ns%3Acat%3Aapp?action=launch&silent=true");
    EXPECT_EQ(epic_launch_link("a b&c?:d", true), "com.epicgames.launcher://apps/a b&c?%3Ad?action=install&silent=true");
    EXPECT_EQ(epic_launch_link("", true), "com.epicgames.launcher://apps/?action=install&silent=true");
}

TEST(LaunchAction, LauncherNames) {
    struct Case {
        std::string_view link, name;
    };
    const Case cases[] = {
        {"steam://run/1", "Steam"},
        {"steam:", "Steam"},
        {"Steam://run/1", "Windows"},
        {"com.epicgames.launcher://apps/x", "the Epic Games launcher"},
        {"goggalaxy://openGameView/1", "GOG Galaxy"},
        {"shell:AppsFolder\\F!A", "Windows"},
        {"stea", "Windows"},
        {"", "Windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(launcher_name(c.link), c.name);
    }
}

}  // namespace
}  // namespace velto::launch
