// The art pages and the art run on a real window: starting a run once, a thread that cannot start,
// no run beside a check or an import, the ticks and the refresh of the grid and the home row, the
// run's end with its pending flag and closing message, the Downloads and More art rows, and the
// SteamGridDB key saved through an in-memory credential store.
#include "../screen_fixture.hpp"

#include "platform/credential_store.hpp"
#include "platform/keychain.hpp"
#include "screens/art/art_menu.hpp"
#include "screens/art/art_thread.hpp"
#include "screens/home/recent_games.hpp"
#include "screens/screen_entries.hpp"
#include "screens/settings/settings_nav.hpp"
#include "screens/settings/settings_rows.hpp"
#include "storage/library.hpp"
#include "support/picture_bytes.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_proxy.hpp"

#include <QCoreApplication>
#include <QQmlProperty>
#include <QTest>

#include <fmt/format.h>

#include <fstream>

namespace velto::screens {
namespace {

using Writes = testing::SettingWrites;
using ui::testing::wait_until;

constexpr std::uint8_t DOWNLOADS = 4;
constexpr std::uint8_t MORE_ART = 5;

class ArtScreenTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        hold_database_requests(dir.path());
        ASSERT_TRUE(storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME));
        platform::install_default_credential_store(keys);
        // Runs are recorded, not started: each test runs or drops the bodies itself.
        set_art_thread_starter([this](std::function<void()> body) -> std::expected<void, std::string> {
            if (refuse_thread) return std::unexpected(std::string("Resource temporarily unavailable"));
            bodies.push_back(std::move(body));
            return {};
        });
    }
    void TearDown() override {
        // Counts and reads still under way end here, not in the next test's state (an end may start
        // another job).
        for (int round = 0; round < 5; ++round) {
            EXPECT_TRUE(ui::wait_for_jobs(std::chrono::seconds(10)));
            QCoreApplication::processEvents();
            if (ui::running_jobs() == 0) break;
        }
        set_art_thread_starter({});
        platform::install_default_credential_store(nullptr);
        ScreenTest::TearDown();
    }

    std::shared_ptr<steam::ArtProgress> running() {
        auto* run = std::get_if<ui::steam_panel::ArtRunning>(&ui_state().steam_panel);
        return run ? run->progress : nullptr;
    }
    void open(std::uint8_t section) {
        open_settings_at(ui_state(), SETTINGS_SECTIONS[section].name);
        settings_section_chosen(ui_state(), section);
        QTest::qWait(0);
    }
    std::string status() { return state().steam_status_text().toStdString(); }

    velto::testing::TempDir dir;
    velto::testing::EnvGuard keychain_on{"VELTO_NO_KEYCHAIN", nullptr};
    std::shared_ptr<platform::MemoryCredentialStore> keys = std::make_shared<platform::MemoryCredentialStore>();
    std::vector<std::function<void()>> bodies;
    bool refuse_thread = false;
};

TEST_F(ArtScreenTest, OneRunAtATimeAndItsButtonsStopIt) {
    start_art_thread(ui_state(), true);
    auto progress = running();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(ui_state().art_timer->active());
    EXPECT_TRUE(ui_state().app_settings.steam_art_pending);
    EXPECT_TRUE(queued_settings().empty()) << "the run marks itself pending in the library";
    EXPECT_EQ(state().art_button_label().toStdString(), "Stop downloading art");
    EXPECT_EQ(state().steam_check_label().toStdString(), "Stop downloading art");
    EXPECT_EQ(state().downloads_button_label().toStdString(), "Stop downloading");

    // A second start, as at the end of a quiet sync, changes nothing and starts no thread.
    start_art_thread(ui_state(), false);
    EXPECT_EQ(running(), progress);
    EXPECT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(queued_settings().empty());

    // Downloads row 5 and More art row 2 stop it; a second press says so again and changes nothing.
    downloads_row(ui_state(), 5);
    EXPECT_TRUE(progress->stop);
    EXPECT_EQ(status(), "Stopping after the downloads already running…");
    set_steam_panel_status(ui_state(), "something else");
    more_art_row(ui_state(), 2);
    EXPECT_EQ(status(), "Stopping after the downloads already running…");
    EXPECT_EQ(running(), progress);
    EXPECT_EQ(bodies.size(), 1u);
}

TEST_F(ArtScreenTest, NoRunStartsBesideACheckOrAnImport) {
    const std::pair<const char*, ui::SteamPanelState> going[] = {
        {"check", ui::steam_panel::Checking{}},
        {"import", ui::steam_panel::Importing{}},
    };
    for (const auto& [name, panel] : going) {
        SCOPED_TRACE(name);
        ui_state().steam_panel = panel;
        for (bool with_downloads : {true, false}) start_art_thread(ui_state(), with_downloads);
        EXPECT_EQ(ui_state().steam_panel, panel);
        EXPECT_TRUE(bodies.empty());
        EXPECT_FALSE(ui_state().art_timer->active());
        EXPECT_TRUE(queued_settings().empty());
    }
}

TEST_F(ArtScreenTest, AThreadThatCannotStartLeavesTheRunPending) {
    ui_state().steam_panel = ui::steam_panel::Checked{{{.app_id = 10, .name = "Ten", .last_played = std::nullopt, .owned = true}}};
    refuse_thread = true;
    start_art_thread(ui_state(), true);
    EXPECT_TRUE(std::holds_alternative<ui::steam_panel::Checked>(ui_state().steam_panel));
    EXPECT_FALSE(ui_state().art_timer->active());
    EXPECT_EQ(status(), "Couldn't start the downloads: Resource temporarily unavailable");
    EXPECT_EQ(state().steam_check_label().toStdString(), "Import 1 games");
    // Still pending, so the next start takes it up.
    EXPECT_TRUE(ui_state().app_settings.steam_art_pending);
    EXPECT_EQ(queued_settings(), (Writes{{"steam_art_pending", "true"}}));
    refuse_thread = false;
    start_art_thread(ui_state(), true);
    EXPECT_NE(running(), nullptr);
}

TEST_F(ArtScreenTest, TicksWriteTheStatusAndRefreshTheGridEveryThreeSeconds) {
    start_art_thread(ui_state(), true);
    auto progress = running();
    art_progress_tick(ui_state());
    EXPECT_EQ(status(), "Looking up art on Steam…");
    progress->total = 3310;
    progress->done = 1204;
    art_progress_tick(ui_state());
    EXPECT_EQ(status(), "Downloading art: 1,204 of 3,310 pictures. Steam has no picture for 0. 0 failed.");

    // Each grid refresh reads the home row again too, and nothing else does.
    const std::uint64_t reads = ui_state().recent_generation;
    // Nothing saved: no refresh, however long ago the last one was.
    ui_state().art_refreshed_at -= std::chrono::seconds(10);
    art_progress_tick(ui_state());
    EXPECT_EQ(ui_state().art_refreshed_saved, 0u);
    EXPECT_EQ(ui_state().recent_generation, reads);
    // Saved pictures and three seconds gone: a refresh.
    progress->saved = 7;
    art_progress_tick(ui_state());
    EXPECT_EQ(ui_state().art_refreshed_saved, 7u);
    EXPECT_EQ(ui_state().recent_generation, reads + 1);
    // More saved within the three seconds: not yet.
    progress->saved = 9;
    art_progress_tick(ui_state());
    EXPECT_EQ(ui_state().art_refreshed_saved, 7u);
    EXPECT_EQ(ui_state().recent_generation, reads + 1);
    ui_state().art_refreshed_at -= std::chrono::seconds(3);
    art_progress_tick(ui_state());
    EXPECT_EQ(ui_state().art_refreshed_saved, 9u);
    EXPECT_EQ(ui_state().recent_generation, reads + 2);

    // The timer itself ticks every half second.
    progress->done = 1500;
    EXPECT_TRUE(wait_until([&] { return status().starts_with("Downloading art: 1,500 of"); }));
}

// Two played games whose covers arrive during a run: the first before a tick's refresh, the second
// before the run's end. The home row shows each once the refresh after it has read the row again.
TEST_F(ArtScreenTest, TheHomeRowShowsPicturesAsTheyArrive) {
    auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->execute_batch("INSERT INTO platforms (id, name) VALUES (1, 'PC');"
                                    "INSERT INTO games (id, title, sort_title, platform_id, last_played) VALUES"
                                    " (1, 'One', 'one', 1, 1001), (2, 'Two', 'two', 1, 1002)"));
    const auto cover_arrives = [&](int game) {
        const std::string thumb = fmt::format("thumbs/cover/{}.jpg", game);
        std::filesystem::create_directories(dir.path() / "thumbs/cover");
        std::ofstream(dir.path() / thumb, std::ios::binary) << velto::testing::filled_picture_bytes(40, 60, Qt::darkCyan, "JPG");
        ASSERT_TRUE(conn->execute("INSERT INTO media_assets (game_id, kind, path, thumb_path, fetched_at) "
                                  "VALUES (?, 'cover', ?, ?, 1)",
                                  game, fmt::format("media/{}/cover.jpg", game), thumb));
    };
    const auto covered = [&] {
        std::vector<bool> shown;
        for (const ui::GameTile& tile : state().recent_games()->rows()) shown.push_back(tile.has_cover);
        return shown;
    };
    load_recent_games(ui_state());
    ASSERT_TRUE(wait_until([&] { return covered() == std::vector<bool>{false, false}; }));

    start_art_thread(ui_state(), true);
    auto progress = running();
    cover_arrives(1);
    progress->saved = 1;
    ui_state().art_refreshed_at -= ART_GRID_REFRESH;
    art_progress_tick(ui_state());
    EXPECT_TRUE(wait_until([&] { return covered() == std::vector<bool>{false, true}; }));

    cover_arrives(2);
    art_downloads_done(ui_state(), progress, {});
    EXPECT_TRUE(wait_until([&] { return covered() == std::vector<bool>{true, true}; }));
}

TEST_F(ArtScreenTest, TheEndClearsPendingOnlyAfterACleanRun) {
    struct Case {
        const char* name;
        bool stop;
        std::expected<steam::ArtRunEnding, std::string> result;
        bool pending;
        std::string message;
    };
    const Case cases[] = {
        {"clean", false, steam::ArtRunEnding::Finished, false, "All your art is up to date."},
        {"stopped", true, steam::ArtRunEnding::Stopped, true, "Stopped. 0 pictures saved. Check again later to finish."},
        {"failed", false, std::unexpected(std::string("disk full")), true, "Download stopped: disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_art_thread(ui_state(), true);
        auto progress = running();
        progress->stop = c.stop;
        art_downloads_done(ui_state(), progress, c.result);
        EXPECT_TRUE(std::holds_alternative<ui::steam_panel::Idle>(ui_state().steam_panel));
        EXPECT_FALSE(ui_state().art_timer->active());
        EXPECT_EQ(ui_state().app_settings.steam_art_pending, c.pending);
        EXPECT_TRUE(queued_settings().empty()) << "the run writes the flag itself";
        EXPECT_EQ(status(), c.message);
        EXPECT_EQ(state().art_button_label().toStdString(), "Find missing art");
        EXPECT_EQ(state().steam_check_label().toStdString(), "Check my Steam games");
        // A new count starts at once.
        EXPECT_FALSE(ui_state().art_counts.has_value());
        EXPECT_TRUE(wait_until([&] { return ui_state().art_counts.has_value(); }));
    }
}

// A run that saw Steam games come in, as a quiet sync's, hands over to a run of their own at once,
// with downloads on; a stopped one does not.
TEST_F(ArtScreenTest, ARunThatSawGamesComeInStartsTheNextOne) {
    start_art_thread(ui_state(), false);
    auto first = running();
    art_downloads_done(ui_state(), first, steam::ArtRunEnding::GamesAdded);
    auto second = running();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(bodies.size(), 2u);
    EXPECT_TRUE(ui_state().art_timer->active());
    EXPECT_TRUE(ui_state().app_settings.steam_art_pending);

    second->stop = true;
    art_downloads_done(ui_state(), second, steam::ArtRunEnding::GamesAdded);
    EXPECT_TRUE(std::holds_alternative<ui::steam_panel::Idle>(ui_state().steam_panel));
    EXPECT_EQ(bodies.size(), 2u);
    EXPECT_EQ(status(), "Stopped. 0 pictures saved. Check again later to finish.");
}

TEST_F(ArtScreenTest, AnotherRunsEndIsDropped) {
    start_art_thread(ui_state(), true);
    auto first = running();
    art_downloads_done(ui_state(), first, {});
    start_art_thread(ui_state(), true);
    auto second = running();
    set_steam_panel_status(ui_state(), "second run");
    (void)queued_settings();
    // A late end of the first run leaves the second alone.
    art_downloads_done(ui_state(), first, {});
    EXPECT_EQ(running(), second);
    EXPECT_TRUE(ui_state().art_timer->active());
    EXPECT_EQ(status(), "second run");
    EXPECT_TRUE(queued_settings().empty());
}

TEST_F(ArtScreenTest, AnInformationRunAfterAnImportLeadsToTheDownloadsButton) {
    open(3);
    start_art_thread(ui_state(), false);
    ui_state().import_added = 12;
    art_downloads_done(ui_state(), running(), {});
    EXPECT_EQ(status(), "Added 12 games and got their info. Tick the pictures you want, then press Download.");
    EXPECT_EQ(state().settings_section(), DOWNLOADS);
    EXPECT_EQ(state().settings_row(), 5);
    EXPECT_TRUE(state().settings_in_section());
    EXPECT_FALSE(ui_state().import_added.has_value());
}

// The information run after an import that found a run with pictures owed from before it keeps the
// flag: a quiet sync's games that no run with pictures could take up then (its end came during the
// check or the import, so the run is owed before the import's information run starts) get one now;
// without such a sync the pictures wait, as after any import, for the next start or the Downloads page.
TEST_F(ArtScreenTest, AnImportsRunThatKeptTheFlagHandsOverToTheRunASyncIsOwed) {
    for (const bool owed : {true, false}) {
        SCOPED_TRACE(owed ? "a sync's run owed" : "nothing owed");
        bodies.clear();
        ui_state().art_run_owed = owed;
        start_info_run_after_import(ui_state(), steam::ImportedGames{true, {}});
        auto first = running();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(ui_state().art_run_owed, owed) << "the information run took up the run with pictures";
        ui_state().import_added = 12;
        art_downloads_done(ui_state(), first, steam::ArtRunEnding::PendingKept);
        EXPECT_TRUE(ui_state().app_settings.steam_art_pending);
        EXPECT_FALSE(ui_state().art_run_owed);
        if (owed) {
            ASSERT_NE(running(), nullptr);
            EXPECT_NE(running(), first);
            EXPECT_EQ(bodies.size(), 2u);
            art_downloads_done(ui_state(), running(), steam::ArtRunEnding::Finished);
            EXPECT_FALSE(ui_state().app_settings.steam_art_pending);
        } else {
            EXPECT_TRUE(std::holds_alternative<ui::steam_panel::Idle>(ui_state().steam_panel));
            EXPECT_EQ(bodies.size(), 1u);
            EXPECT_EQ(status(), "Added 12 games and got their info. Tick the pictures you want, then press Download.");
        }
    }
}

TEST_F(ArtScreenTest, DownloadsRowsTickKindsAndStartOrRecount) {
    open(DOWNLOADS);
    (void)queued_settings();
    ASSERT_TRUE(wait_until([&] { return ui_state().art_counts.has_value(); }));
    const auto counted = std::exchange(ui_state().art_counts, std::nullopt);
    refresh_art_menu(ui_state());
    EXPECT_EQ(state().art_progress_text().toStdString(), "Counting what's left to download…");
    EXPECT_EQ(state().downloads_button_label().toStdString(), "Check again");
    EXPECT_EQ(state().art_kind_texts()->rows()[0].text.toStdString(), "About 180 KB a game.");
    ui_state().art_counts = counted;
    for (int row = 0; row < 4; ++row) state().settings_row_activated(row);
    EXPECT_EQ(queued_settings(), (Writes{{"steam_art", "banner,background,logo"}, {"steam_art", "background,logo"},
                                {"steam_art", "logo"}, {"steam_art", ""}}));
    // Nothing ticked.
    state().settings_row_activated(5);
    EXPECT_EQ(status(), "Tick at least one kind of picture first.");
    EXPECT_TRUE(bodies.empty());
    // Screenshots alone are enough; they are stored on their own key.
    state().settings_row_activated(4);
    EXPECT_EQ(queued_settings(), (Writes{{"steam_shots", "true"}}));
    EXPECT_TRUE(state().art_kind_ticks()->rows()[4].ticked);
    EXPECT_FALSE(state().art_kind_ticks()->rows()[0].ticked);

    // Counted with nothing of the ticked kinds left: a recount, no download.
    ASSERT_TRUE(wait_until([&] { return ui_state().art_counts.has_value(); }));
    EXPECT_EQ(*ui_state().art_counts, (ui::ArtCounts{0, 0, 0, 0, 0}));
    EXPECT_EQ(state().art_progress_text().toStdString(), "Nothing to download for what's ticked.");
    state().settings_row_activated(5);
    EXPECT_FALSE(ui_state().art_counts.has_value());
    EXPECT_EQ(state().art_progress_text().toStdString(), "Counting what's left to download…");
    EXPECT_TRUE(bodies.empty());
    ASSERT_TRUE(wait_until([&] { return ui_state().art_counts.has_value(); }));

    // Something left: the download starts.
    ui_state().art_counts = ui::ArtCounts{0, 0, 0, 0, 1204};
    refresh_art_menu(ui_state());
    EXPECT_EQ(state().downloads_button_label().toStdString(), "Download 1,204 files");
    state().settings_row_activated(5);
    EXPECT_EQ(bodies.size(), 1u);
    EXPECT_EQ(state().downloads_button_label().toStdString(), "Stop downloading");
}

TEST_F(ArtScreenTest, TheSteamGridDbKeyIsCheckedSavedAndThenSearchedWith) {
    open(MORE_ART);
    // Refused keys: never stored, and the field is emptied all the same.
    for (const std::string& key : {std::string(15, 'a'), std::string(129, 'a'), std::string("abcdefgh-ijklmnopq")}) {
        state().set_steamgriddb_key_field_text(QString::fromStdString(key));
        state().key_field_submitted(2, QString::fromStdString(key));
        EXPECT_EQ(status(), "That doesn't look like a SteamGridDB key. Copy it again from their API page.");
        EXPECT_TRUE(state().steamgriddb_key_field_text().isEmpty());
    }
    EXPECT_FALSE(keys->read(platform::keychain_service(platform::KeychainEntry::SteamGridDbApiKey), "default").value());

    // Enter in the field saves without a search.
    state().key_field_submitted(2, QStringLiteral(" \n0123456789abcdefABCDEF\t"));
    EXPECT_EQ(status(), "Saving the SteamGridDB key…");
    ASSERT_TRUE(wait_until([&] { return status() == "SteamGridDB key saved in this computer's keychain."; }));
    EXPECT_TRUE(state().steamgriddb_key_stored());
    EXPECT_EQ(keys->read(platform::keychain_service(platform::KeychainEntry::SteamGridDbApiKey), "default").value(),
              "0123456789abcdefABCDEF");
    EXPECT_TRUE(bodies.empty());

    // The art button with a typed key saves it, then forgets the earlier misses and starts a run.
    auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->execute_batch("INSERT INTO platforms (id, name) VALUES (1, 'PC');"
                                    "INSERT INTO games (title, sort_title, platform_id) VALUES ('A', 'a', 1);"
                                    "INSERT INTO media_assets (game_id, kind, fetched_at) VALUES (1, 'logo', 0)"));
    state().set_steamgriddb_key_field_text(QStringLiteral("fedcba9876543210"));
    state().settings_row_activated(2);
    ASSERT_TRUE(wait_until([&] { return !bodies.empty(); }));
    EXPECT_EQ(conn->query_value<std::int64_t>("SELECT count(*) FROM media_assets").value(), 0);
    EXPECT_EQ(keys->read(platform::keychain_service(platform::KeychainEntry::SteamGridDbApiKey), "default").value(),
              "fedcba9876543210");

    // With the field empty and no kind among the four ticked, the search only says so.
    art_downloads_done(ui_state(), running(), {});
    ui_state().app_settings.steam_art = {false, false, false, false};
    ui_state().app_settings.steam_shots = true;
    state().settings_row_activated(2);
    EXPECT_EQ(status(), "Tick at least one kind of picture under Downloads first.");
}

TEST_F(ArtScreenTest, AKeyTheStoreRefusesLeavesTheFlag) {
    keys->fail_with("the keychain is locked");
    open(MORE_ART);
    ui_state().steamgriddb_key_stored = true;
    save_steamgriddb_key(ui_state(), "0123456789abcdef", true);
    ASSERT_TRUE(wait_until([&] { return status().starts_with("Could not save the SteamGridDB key: "); }));
    EXPECT_TRUE(state().steamgriddb_key_stored());
    EXPECT_TRUE(bodies.empty());
    EXPECT_EQ(status().find("0123456789abcdef"), std::string::npos);
}

TEST_F(ArtScreenTest, TheKeyFieldRowFocusesTheFieldOrOpensTheKeyboard) {
    open(MORE_ART);
    const int serial = state().key_field_focus_serial();
    more_art_row(ui_state(), 0);
    EXPECT_EQ(state().key_field_focus_request(), 2);
    EXPECT_EQ(state().key_field_focus_serial(), serial + 1);
    ui_state().input_from_controller = true;
    more_art_row(ui_state(), 0);
    EXPECT_TRUE(state().keyboard_open());
}

TEST_F(ArtScreenTest, TheDownloadsPageShowsTheProgramsValuesAndSendsItsRows) {
    open(DOWNLOADS);
    ASSERT_TRUE(wait_until([&] { return ui_state().art_counts.has_value(); }));
    ui_state().art_counts.reset();
    refresh_art_menu(ui_state());
    lay_out();
    const auto prop = [&](const char* name, const char* property) { return QQmlProperty::read(item(name), QString::fromLatin1(property)); };
    EXPECT_EQ(prop("downloadsKind0", "label").toString().toStdString(), "Covers");
    EXPECT_EQ(prop("downloadsKind0", "description").toString().toStdString(), "About 180 KB a game.");
    EXPECT_TRUE(prop("downloadsKind0", "checked").toBool());
    EXPECT_EQ(prop("downloadsKind4", "label").toString().toStdString(), "Screenshots");
    EXPECT_FALSE(prop("downloadsKind4", "checked").toBool());
    EXPECT_EQ(prop("downloadsPlan", "text").toString().toStdString(), "Counting what's left to download…");
    EXPECT_EQ(prop("downloadsButton", "label").toString().toStdString(), "Check again");
    // Manage mode's sizes: rows at least 3.2 and the button 2.6 times 15 px.
    EXPECT_GE(item("downloadsKind2")->height(), 48.0);
    EXPECT_DOUBLE_EQ(item("downloadsButton")->height(), 39.0);

    // The cursor on row 5 inside the section marks the button alone; on the tabs nothing.
    ui_state().settings_in_section = true;
    ui_state().settings_row = 5;
    sync_settings_view(ui_state());
    EXPECT_TRUE(prop("downloadsButton", "selected").toBool());
    for (const char* row : {"downloadsKind0", "downloadsKind4"}) EXPECT_FALSE(prop(row, "selected").toBool());
    ui_state().settings_in_section = false;
    sync_settings_view(ui_state());
    EXPECT_FALSE(prop("downloadsButton", "selected").toBool());

    // A click on the Logos row sends row 3; its accessible press does the same.
    (void)queued_settings();
    QMetaObject::invokeMethod(item("downloadsKind3"), "activated");
    EXPECT_EQ(queued_settings(), (Writes{{"steam_art", "cover,banner,background"}}));
    EXPECT_FALSE(prop("downloadsKind3", "checked").toBool());

    // Shorter lists leave the rows unticked and without a second line; a long status wraps beside
    // the button, which stays at the top of its row.
    state().set_art_kind_ticks({});
    state().set_art_kind_texts({});
    EXPECT_FALSE(prop("downloadsKind0", "checked").toBool());
    EXPECT_EQ(prop("downloadsKind0", "description").toString().toStdString(), "");
    const double row_height = item("downloadsButtonRow")->height();
    state().set_steam_status_text(QStringLiteral("Downloading art: 1,204 of 3,310 pictures. ").repeated(8));
    lay_out();
    EXPECT_GT(item("downloadsButtonRow")->height(), row_height)
        << item("downloadsStatus")->width() << " " << item("downloadsStatus")->implicitHeight() << " "
        << QQmlProperty::read(item("downloadsStatus"), QStringLiteral("lineCount")).toInt() << " " << item("downloadsColumn")->width();
    EXPECT_DOUBLE_EQ(item("downloadsButton")->y(), 0.0);
    EXPECT_LE(item("downloadsStatus")->x() + item("downloadsStatus")->width(), item("downloadsButtonRow")->width() + 0.5);
}

TEST_F(ArtScreenTest, TheMoreArtPageFollowsTheKeyAndTheSteamCopies) {
    open(MORE_ART);
    lay_out();
    const auto prop = [&](const char* name, const char* property) { return QQmlProperty::read(item(name), QString::fromLatin1(property)); };
    EXPECT_EQ(prop("steamGridDbKeyField", "placeholder").toString().toStdString(), "Paste your SteamGridDB key");
    EXPECT_EQ(prop("steamGridDbKeyField", "description").toString().toStdString(),
              "Make a free SteamGridDB account, then copy the key from their API page.");
    EXPECT_EQ(prop("steamCopiesHeader", "description").toString().toStdString(),
              "Not on this computer. On Windows, the Steam app keeps copies of its library art, and Velto uses them by itself.");
    EXPECT_EQ(prop("moreArtButton", "label").toString().toStdString(), "Find missing art");
    ui_state().steamgriddb_key_stored = true;
    ui_state().steam_art_cache_found = true;
    refresh_art_menu(ui_state());
    EXPECT_EQ(prop("steamGridDbKeyField", "placeholder").toString().toStdString(), "Key saved");
    EXPECT_EQ(prop("steamGridDbKeyField", "description").toString().toStdString(),
              "Saved in this computer's keychain. Type a new one to replace it.");
    EXPECT_EQ(prop("steamGridDbKeyField", "text").toString().toStdString(), "");
    EXPECT_EQ(prop("steamCopiesHeader", "description").toString().toStdString(),
              "Found on this computer. Velto uses them by itself whenever Steam's servers have no picture.");
    EXPECT_DOUBLE_EQ(item("steamGridDbKeyPageButton")->height(), 39.0);
    start_art_thread(ui_state(), true);
    EXPECT_EQ(prop("moreArtButton", "label").toString().toStdString(), "Stop downloading art");
    EXPECT_EQ(prop("moreArtButton", "description").toString(), state().steam_status_text());
}

}  // namespace
}  // namespace velto::screens
