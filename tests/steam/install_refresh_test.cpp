// The install-state refresh on a real library and a Steam folder in a temporary folder.
#include "steam/install_refresh.hpp"

#include "steam/import.hpp"
#include "steam_files.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace velto::steam {
namespace {

namespace fs = std::filesystem;

// Checks how a refresh brings the install states stored in the library database in line with the
// manifests on disk, and what a caller is told to do afterwards. The fixture lays out a Steam
// folder with games 10 and 20 and a database that records both as installed, so the two sides
// agree on the state when a test starts. A test then changes the disk or the paths, calls
// refresh_install_states and reads the rows back. The last test works without any disk: it hands
// ready-made results to install_refresh_effects.
class InstallRefreshTest : public ::testing::Test {
protected:
    // Has to stay the first member: root and library are built from it, and members are
    // initialised in the order of their declaration.
    testing::TempDir dir;
    const fs::path root = dir / "steam";
    const fs::path library = dir / "library.db";

    InstallRefreshTest() {
        bench::write_file(root / "steamapps" / "libraryfolders.vdf",
                          "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + root.string() + "\"\n\t}\n}\n");
        bench::write_manifest(root, 10, "Ten");
        bench::write_manifest(root, 20, "Twenty");
        auto conn = storage::open_library_db(library);
        const std::vector<SteamImportEntry> entries = {{10, "Ten", 0, std::nullopt, true, SteamInstall::Installed},
                                                       {20, "Twenty", 0, std::nullopt, true, SteamInstall::Installed}};
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // GoogleTest does not allow that in a constructor.
        EXPECT_TRUE(write_steam_library(*conn, entries));
    }

    // Looks the row up by the app id as text, which is how source_key is compared. Without a
    // matching row the result is an empty string, which equals neither "installed" nor
    // "not_installed", so the comparison in the test fails.
    std::string state_of(std::uint32_t app_id) {
        auto conn = storage::open_library_db(library);
        return conn->query_value<std::string>("SELECT install_state FROM launch_targets WHERE source_key = ?",
                                              std::to_string(app_id))
            .value()
            .value_or("");
    }
};

TEST_F(InstallRefreshTest, WithoutSteamNothingIsOpened) {
    const InstallRefreshResult result = refresh_install_states(dir / "elsewhere.db", std::nullopt);
    EXPECT_FALSE(result.scan);
    EXPECT_FALSE(result.outcome);
    // Opening a library creates a missing file, as the fixture's constructor relies on, so its
    // absence shows that the refresh returned before touching the database.
    EXPECT_FALSE(fs::exists(dir / "elsewhere.db"));
}

TEST_F(InstallRefreshTest, AnUninstalledGameChangesStateAndTheFoldersAreListed) {
    // This first refresh settles the sizes, so that the next count reflects the removed manifest
    // alone.
    const InstallRefreshResult unchanged = refresh_install_states(library, root);
    ASSERT_TRUE(unchanged.outcome);
    EXPECT_EQ(unchanged.outcome->value(), 2u);  // the sizes of both copies were not known yet

    fs::remove(root / "steamapps" / "appmanifest_20.acf");
    const InstallRefreshResult result = refresh_install_states(library, root);
    ASSERT_TRUE(result.scan);
    EXPECT_EQ(result.outcome->value(), 1u);
    EXPECT_EQ(state_of(10), "installed");
    EXPECT_EQ(state_of(20), "not_installed");
    EXPECT_EQ(install_folders_of(*result.scan),
              (std::map<std::uint32_t, fs::path>{{10, root / "steamapps" / "common" / "Game"}}));
    // With nothing changed on disk since the last call, a repeat updates no row.
    EXPECT_EQ(refresh_install_states(library, root).outcome->value(), 0u);
}

TEST_F(InstallRefreshTest, ALibraryThatCannotBeOpenedIsTheOutcome) {
    const InstallRefreshResult result = refresh_install_states(dir / "no-such-folder" / "library.db", root);
    ASSERT_TRUE(result.scan);
    ASSERT_TRUE(result.outcome);
    // The outcome has two layers: it is present because a refresh was tried, and it holds an error
    // instead of a count.
    EXPECT_FALSE(result.outcome->has_value());
}

TEST(InstallRefreshEffects, FollowTheOutcome) {
    SteamLibraryScan scan;
    scan.found = true;
    // App 8 has no folder and is therefore left out of the folders expected below.
    scan.apps = {{7, "Seven", true, std::filesystem::path("/s/7"), std::nullopt}, {8, "No folder", false, std::nullopt, std::nullopt}};
    // No case expects this error in its warning line; that line is about the database.
    scan.errors = {"/s/broken.acf: bad"};
    struct Case {
        const char* name;
        InstallRefreshResult result;
        bool folders;
        bool query_again;
        std::optional<std::string> info;
        std::optional<std::string> warning;
    };
    // The folders depend on the scan alone, so they are passed on even after a database error. A
    // new query is asked for when the count is above zero.
    const Case cases[] = {
        {"no Steam", {}, false, false, std::nullopt, std::nullopt},
        {"nothing changed", {scan, std::size_t{0}}, true, false, std::nullopt, std::nullopt},
        {"one changed", {scan, std::size_t{1}}, true, true, "1 games changed install state", std::nullopt},
        {"a database error", {scan, std::unexpected(storage::DbError{SQLITE_BUSY, "database is locked"})}, true, false,
         std::nullopt, "could not update install states: database is locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstallRefreshEffects effects = install_refresh_effects(c.result);
        EXPECT_EQ(effects.folders.has_value(), c.folders);
        if (effects.folders) {
            EXPECT_EQ(*effects.folders, (std::map<std::uint32_t, fs::path>{{7, "/s/7"}}));
        }
        EXPECT_EQ(effects.query_again, c.query_again);
        EXPECT_EQ(effects.info_line, c.info);
        EXPECT_EQ(effects.warning_line, c.warning);
    }
}

}  // namespace
}  // namespace velto::steam
