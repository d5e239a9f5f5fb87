// The install-state refresh on the UI thread: one refresh at a time, the Steam folders it hands to
// the screens, the library queried again only when states changed, and the open details asked for
// again. Steam is a folder made by the test; the requests stay in the database thread's queue.
#include "../screen_fixture.hpp"

#include "screens/library/install_refresh.hpp"
#include "screens/screen_entries.hpp"
#include "steam/import.hpp"
#include "steam_files.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_proxy.hpp"

namespace velto::screens {
namespace {

namespace fs = std::filesystem;

class InstallRefreshScreenTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        hold_database_requests(dir.path());
        bench::write_file(root / "steamapps" / "libraryfolders.vdf",
                          "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + root.string() + "\"\n\t}\n}\n");
        bench::write_manifest(root, 10, "Ten");
        bench::write_manifest(root, 20, "Twenty");
        auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
        ASSERT_TRUE(conn);
        const std::vector<steam::SteamImportEntry> entries = {
            {10, "Ten", 0, std::nullopt, true, steam::SteamInstall::Installed},
            {20, "Twenty", 0, std::nullopt, true, steam::SteamInstall::Installed}};
        ASSERT_TRUE(steam::write_steam_library(*conn, entries));
    }
    void TearDown() override {
        EXPECT_TRUE(ui::wait_for_jobs(std::chrono::seconds(10)));
        ScreenTest::TearDown();
    }
    void refresh_and_wait() {
        start_install_state_refresh(ui_state());
        ASSERT_TRUE(ui::testing::wait_until([&] { return !ui_state().install_refresh_running; }));
    }
    std::optional<backend::DetailsRequest> details_asked() {
        std::lock_guard lock(ui_state().db->queue->lock);
        return std::exchange(ui_state().db->queue->details_request, std::nullopt);
    }

    velto::testing::TempDir dir;
    const fs::path root = dir / "steam";
    velto::testing::EnvGuard steam{"VELTO_STEAM_ROOT", root.c_str()};
};

TEST_F(InstallRefreshScreenTest, OneRefreshAtATimeAndTheFoldersComeBack) {
    ui::UiState& s = ui_state();
    // Three details opened in quick succession start one refresh.
    show_games(3);
    open_game_details(s, 0);
    open_game_details(s, 1);
    open_game_details(s, 2);
    EXPECT_TRUE(s.install_refresh_running);
    EXPECT_EQ(ui::running_jobs(), 1u);
    ASSERT_TRUE(ui::testing::wait_until([&] { return !s.install_refresh_running; }));
    EXPECT_EQ(s.installed_folders, (std::map<std::uint32_t, fs::path>{{10, root / "steamapps" / "common" / "Game"},
                                                                       {20, root / "steamapps" / "common" / "Game"}}));
    // The sizes were new: the grid was queried again. Nothing changed the second time: no query.
    EXPECT_EQ(queries(), 1u);
    refresh_and_wait();
    EXPECT_EQ(queries(), 1u);
}

TEST_F(InstallRefreshScreenTest, AnUninstalledGameIsQueriedAgainAndTheOpenDetailsAskedForAgain) {
    ui::UiState& s = ui_state();
    refresh_and_wait();
    const std::uint64_t before = queries();
    EXPECT_FALSE(details_asked()) << "no details screen was open";

    fs::remove(root / "steamapps" / "appmanifest_20.acf");
    s.overlay = {ui::OverlayKind::Details, 7};
    refresh_and_wait();
    EXPECT_EQ(queries(), before + 1);
    const auto asked = details_asked();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->game_id, 7);
    EXPECT_TRUE(asked->with_pictures);
    EXPECT_EQ(s.installed_folders.count(20), 0u);
    auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
    EXPECT_EQ(conn->query_value<std::string>("SELECT install_state FROM launch_targets WHERE source_key = '20'").value(),
              "not_installed");
}

TEST_F(InstallRefreshScreenTest, WithoutSteamTheFoldersAndTheLibraryStayAsTheyWere) {
    ui::UiState& s = ui_state();
    s.installed_folders = {{5, "/kept"}};
    // No variable, no `reg` on PATH and no Steam in the home folder: no Steam on this computer.
    velto::testing::EnvGuard no_root{"VELTO_STEAM_ROOT", nullptr};
    velto::testing::EnvGuard home{"HOME", (dir / "home").c_str()};
    velto::testing::EnvGuard path{"PATH", (dir / "bin").c_str()};
    fs::remove(root / "steamapps" / "appmanifest_20.acf");
    refresh_and_wait();
    EXPECT_EQ(s.installed_folders, (std::map<std::uint32_t, fs::path>{{5, "/kept"}}));
    EXPECT_EQ(queries(), 0u);
    auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
    EXPECT_EQ(conn->query_value<std::string>("SELECT install_state FROM launch_targets WHERE source_key = '20'").value(),
              "installed");
}

}  // namespace
}  // namespace velto::screens
