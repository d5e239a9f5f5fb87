// The Steam library scan over Steam folders laid out in a temporary folder.
#include "steam/library_scan.hpp"
#include "steam_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velto::steam {
namespace {

namespace fs = std::filesystem;
using bench::manifest_text;
using bench::write_file;
using bench::write_manifest;

// Lays out Steam folders in a temporary folder and checks which apps and errors
// scan_steam_libraries reports for them. A test writes a list of libraries, manifests or both,
// runs the scan once per layout and compares names, folders, sizes and error lines with what it
// wrote. Apps are expected in ascending order of id, whereas errors from a single folder are
// sorted before they are compared. The last test needs no files and compares pairs of library
// paths as plain text.
std::string library_list(std::initializer_list<std::string> paths) {
    // A text child and a child without a path, as Steam's own files have, are skipped.
    std::string text = "\"libraryfolders\"\n{\n\t\"contentstatsid\"\t\t\"-42\"\n\t\"x\" { \"label\" \"\" }\n";
    int index = 0;
    for (const auto& path : paths) {
        // The block names count up from 0 in the order of the arguments, so two paths give "0" and
        // "1".
        text += "\t\"" + std::to_string(index++) + "\"\n\t{\n\t\t\"path\"\t\t\"" + path + "\"\n";
        text += "\t\t\"apps\"\n\t\t{\n\t\t\t\"10\"\t\t\"123\"\n\t\t}\n\t}\n";
    }
    return text + "}\n";
}

// Takes its argument by value, so the scan's own list stays as it was. Both sides of a comparison
// go through it, which leaves the order of the errors out of the check.
std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::ranges::sort(lines);
    return lines;
}

// Returns a pointer into scan.apps, valid as long as the scan lives and its list is not changed,
// or nullptr when the id is absent.
const ScannedSteamApp* app_of(const SteamLibraryScan& scan, std::uint32_t id) {
    const auto it = std::ranges::find(scan.apps, id, &ScannedSteamApp::app_id);
    return it == scan.apps.end() ? nullptr : &*it;
}

TEST(SteamLibraryScan, ReadsEveryListedLibraryOnce) {
    testing::TempDir dir;
    const fs::path root = dir / "steam";
    const fs::path second = dir / "second";
    fs::create_directories(root);
    // The link leads to the same manifests under a different path. Paths are not resolved through
    // links, so 10 and 20 turn up again here and have to be dropped as duplicates.
    fs::create_directory_symlink(root, dir / "steam-link");
    // The Steam folder again (spelled with "." and extra separators), a second library, the Steam
    // folder through a link (another path, so scanned again) and a library whose steamapps is gone.
    write_file(root / "steamapps" / "libraryfolders.vdf",
               library_list({root.string() + "/./", (dir / "second").string(), (dir / "steam-link").string(),
                             (dir / "gone").string()}));
    write_manifest(root, 10, "Ten");
    write_manifest(root, 20, "Twenty", "1026");
    write_manifest(second, 10, "Ten again");  // the earlier library wins
    write_manifest(second, 30, "Thirty");

    const SteamLibraryScan scan = scan_steam_libraries(root);
    EXPECT_TRUE(scan.found);
    // Only the listed library without a steamapps folder is reported. Duplicates and the repeated
    // Steam folder leave no error.
    EXPECT_EQ(scan.errors, std::vector<std::string>{(dir / "gone" / "steamapps").string() + ": No such file or directory"});
    // Six manifests can be reached: 10 three times, 20 twice through the link, and 30 once. One
    // app per id remains.
    ASSERT_EQ(scan.apps.size(), 3U);
    EXPECT_EQ(scan.apps[0].app_id, 10U);
    EXPECT_EQ(scan.apps[0].name, "Ten");
    EXPECT_EQ(scan.apps[0].folder, root / "steamapps" / "common" / "Game");
    EXPECT_EQ(scan.apps[1].app_id, 20U);
    EXPECT_EQ(scan.apps[2].app_id, 30U);
    // The folder is built from the library that held the manifest, not from the Steam folder.
    EXPECT_EQ(scan.apps[2].folder, second / "steamapps" / "common" / "Game");
}

TEST(SteamLibraryScan, AppliesTheManifestFieldRules) {
    testing::TempDir dir;
    const fs::path root = dir / "steam";
    const fs::path apps = root / "steamapps";
    struct Good {
        std::uint32_t id;
        // The row for 16 has bare words in other letter cases, so keys must match without regard
        // to case and quotes must be optional.
        std::string text;
        std::string name;
        bool installed;
        // Empty unless the install directory is a single plain name. "..", ".", "a/b", a name with
        // a backslash and a block in place of text all give no folder, which keeps the result
        // directly below "common".
        std::optional<fs::path> folder;
        std::optional<std::uint64_t> size;
    };
    // An app counts as installed when the bit of value 4 is set in its flags: "4" and "+6" (4 + 2)
    // have it, "1026" (1024 + 2) does not. 4294967300 is 2^32 + 4, too big for 32 bits, so it
    // counts as not installed although that bit is set; " 4" fails for its leading space. Sizes go
    // up to 18446744073709551615; one more, "-1" or "abc" gives no size, while "+7" is read as 7.
    const Good good[] = {
        {10, manifest_text("10", "Some", "4", "Some Game", "123"), "Some", true, apps / "common" / "Some Game", 123},
        {11, manifest_text("11", "Bits", "1026", "G", "abc"), "Bits", false, apps / "common" / "G", std::nullopt},
        {12, manifest_text("+12", "", "", "..\\\\x", "18446744073709551615"), "", false, std::nullopt, 18446744073709551615ULL},
        {13, manifest_text("13", "N", "+6", "..", "18446744073709551616"), "N", true, std::nullopt, std::nullopt},
        {14, manifest_text("14", "N", "4294967300", ".", "-1"), "N", false, std::nullopt, std::nullopt},
        {15, manifest_text("15", "N", " 4", "a/b", "+7"), "N", false, std::nullopt, 7},
        {16, "appstate { APPID 16 NAME Case STATEFLAGS 4 INSTALLDIR { } }", "Case", true, std::nullopt, std::nullopt},
        {4294967295U, manifest_text("4294967295", "Max"), "Max", true, apps / "common" / "Game", 1000},
    };
    for (const auto& g : good) write_file(apps / ("appmanifest_" + std::to_string(g.id) + ".acf"), g.text);
    // The number in the file name never stands in for the id in the text. 4294967296 is one above
    // the largest 32-bit id and is refused like "-1" and "12a". An AppState that holds text is
    // reported as lacking an id, a differently named block as lacking AppState.
    const std::pair<std::string, std::string> bad[] = {
        {"appmanifest_50.acf", manifest_text("-1", "Minus")},
        {"appmanifest_51.acf", manifest_text("12a", "Letters")},
        {"appmanifest_52.acf", manifest_text("4294967296", "Too big")},
        {"appmanifest_53.acf", "\"AppState\" \"text\""},
        {"appmanifest_54.acf", "\"Other\" { \"appid\" \"54\" }"},
        {"appmanifest_55.acf", "\"AppState\" { \"appid\" \"55\""},
        {"appmanifest_56.acf", "\"AppState\" { \"name\" \"\xff\" }"},
        {"appmanifest_57.acf", "\"AppState\" { \"appid\" { } }"},
    };
    for (const auto& [name, text] : bad) write_file(apps / name, text);
    // Names that only look like manifests.
    for (const char* name : {"Appmanifest_60.acf", "appmanifest_61.ACF", "appmanifest_62.acf.bak", "appmanifest_63.acf~"}) {
        // The content is a valid manifest for app 60, so reading any of these files would add an
        // app and break the count below.
        write_file(apps / name, manifest_text("60", "Ignored"));
    }

    const SteamLibraryScan scan = scan_steam_libraries(root);
    // Fatal, because the loop indexes scan.apps by position. The table must stay in ascending
    // order of id for the rows to line up.
    ASSERT_EQ(scan.apps.size(), std::size(good));
    for (std::size_t i = 0; i < std::size(good); ++i) {
        const Good& g = good[i];
        SCOPED_TRACE(g.id);
        const ScannedSteamApp& app = scan.apps[i];
        EXPECT_EQ(app.app_id, g.id);
        EXPECT_EQ(app.name, g.name);
        EXPECT_EQ(app.installed, g.installed);
        EXPECT_EQ(app.folder, g.folder);
        EXPECT_EQ(app.size_on_disk, g.size);
    }
    const auto at = [&](const char* name) { return (apps / name).string() + ": "; };
    // A folder listing has no guaranteed order, hence the sorting on both sides.
    EXPECT_EQ(sorted(scan.errors), sorted({
                                       at("appmanifest_50.acf") + "no app id",
                                       at("appmanifest_51.acf") + "no app id",
                                       at("appmanifest_52.acf") + "no app id",
                                       at("appmanifest_53.acf") + "no app id",
                                       at("appmanifest_54.acf") + "no AppState block",
                                       at("appmanifest_55.acf") + "a block is never closed",
                                       at("appmanifest_56.acf") + "Invalid or incomplete multibyte or wide character",
                                       at("appmanifest_57.acf") + "no app id",
                                   }));
}

TEST(SteamLibraryScan, MissingAndBrokenFilesAreQuietOrReported) {
    testing::TempDir dir;
    {
        SCOPED_TRACE("a Steam folder that does not exist");
        const SteamLibraryScan scan = scan_steam_libraries(dir / "nowhere");
        // The scan counts as found although the folder is missing, and that absence is not an
        // error, unlike a missing library named in the list.
        EXPECT_TRUE(scan.found);
        EXPECT_TRUE(scan.apps.empty());
        EXPECT_TRUE(scan.errors.empty());
    }
    const fs::path root = dir / "steam";
    const fs::path list = root / "steamapps" / "libraryfolders.vdf";
    write_manifest(root, 7, "Seven");
    // Each pair is the text of the list and the expected reason, where an empty reason means no
    // error. Text that cannot be parsed or decoded is reported; text that parses but has another
    // shape is passed over quietly. In the second row 0xC3 opens a two-byte UTF-8 sequence that
    // 0x28 cannot continue.
    const std::pair<std::string, std::string> cases[] = {
        {"{", "a block has no name"},
        {"\"libraryfolders\" \"x\"\n\xc3\x28", "Invalid or incomplete multibyte or wide character"},
        {"\"libraryfolders\" \"not a block\"", ""},
        {"\"other\" { \"0\" { \"path\" \"/nowhere\" } }", ""},
        {std::string(16 * 1024 * 1024 + 1, ' '), "File too large"},  // no list is anywhere near 16 MiB
    };
    for (const auto& [text, reason] : cases) {
        // Cut to 60 characters so that a failure does not print the 16 MiB row.
        SCOPED_TRACE(text.substr(0, 60));
        write_file(list, text);
        const SteamLibraryScan scan = scan_steam_libraries(root);
        EXPECT_EQ(scan.errors, reason.empty() ? std::vector<std::string>{} : std::vector<std::string>{list.string() + ": " + reason});
        ASSERT_NE(app_of(scan, 7), nullptr);  // the Steam folder itself is still scanned
    }
}

TEST(SteamLibraryScan, ComparesLibraryPathsByComponents) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Both kinds of slash separate components in drive paths, the case of the drive letter is
    // ignored, and empty and "." components drop out: D:\\Games\.\Steam becomes D:, Games, Steam.
    // Paths without a drive are compared with case, and a leading slash counts, so "/a" differs
    // from "a".
    const Case cases[] = {
        {"C:\\Program Files (x86)\\Steam", "c:/Program Files (x86)/Steam/", true},
        {"D:\\\\Games\\.\\Steam", "d:\\Games\\Steam", true},
        {"/home/a/Steam", "/home/a//./Steam/", true},
        {"/home/a/Steam", "/home/a/steam", false},
        {"C:\\Steam", "D:\\Steam", false},
        {"/a", "a", false},
        {"/a/b", "/a", false},
        {"x:", "X:\\", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(same_library_path(c.a, c.b), c.same);
        // Swapped as well, since the answer must not depend on which path comes first.
        EXPECT_EQ(same_library_path(c.b, c.a), c.same);
    }
}

}  // namespace
}  // namespace velto::steam
