// The Steam page's work on a real window and UI state: the key fields and their messages, the stored-key
// flag, the check and import button's states, and a late check or import result meeting an art run.
#include "../screen_fixture.hpp"

#include "platform/credential_store.hpp"
#include "platform/keychain.hpp"
#include "screens/screen_entries.hpp"
#include "screens/steam/steam_panel.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"

#include <QCoreApplication>

#include <cstdlib>

namespace velto::screens {
namespace {

namespace panel = ui::steam_panel;
// Exactly 32 characters, with letters in both cases, so a test that reads it back also shows the
// case is kept.
constexpr const char* KEY = "0123456789abcdef0123456789ABCDEF";

// Gives each test a fresh in-memory key store, a Steam root inside a temporary folder and the
// settings open at the Steam page. The tests press rows as a user would, or put a panel state
// straight into ui_state() to skip the steps leading up to it.
class SteamPanelTest : public testing::ScreenTest {
protected:
    // The store and the Steam root are set before the settings open, because opening them already
    // starts a job. Waiting for that job here lets tests expect running_jobs() to be 0 until they
    // start something themselves.
    void SetUp() override {
        ScreenTest::SetUp();
        platform::install_default_credential_store(keys);
        // Nothing creates the "none" folder, so a check finds 0 installed games whatever Steam
        // holds on the machine running the tests.
        setenv("VELTO_STEAM_ROOT", (steam_root.path() / "none").c_str(), 1);
        ui::install_ui_proxy();
        open_settings_at(ui_state(), "Steam");
        ASSERT_TRUE(finish_jobs());  // the Library page's count that opening the settings starts
    }
    // Jobs are drained before the store and the variable go, so none is left running against a
    // replaced store. EXPECT rather than ASSERT lets the rest of the cleanup run even after a
    // timeout.
    void TearDown() override {
        EXPECT_TRUE(finish_jobs());
        platform::install_default_credential_store(nullptr);
        unsetenv("VELTO_STEAM_ROOT");
        ScreenTest::TearDown();
    }

    // Waits for the jobs and runs their continuations.
    static bool finish_jobs() {
        // Returns false if jobs are still running after ten seconds. Results reach the UI state
        // through the event loop, and several passes let an event posted by one continuation run
        // as well.
        const bool done = ui::wait_for_jobs(std::chrono::seconds(10));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        return done;
    }
    std::string status() { return state().steam_status_text().toStdString(); }
    std::string label() { return state().steam_check_label().toStdString(); }
    // Rows used here: 0 is the profile field, 1 the key field, 3 installed only, 4 the check,
    // import or stop button, and 5 the sale popups.
    void press_row(int row) { state().settings_row_activated(row); }

    velto::testing::EnvGuard keychain_on{"VELTO_NO_KEYCHAIN", nullptr};
    // Shared with the installed default store, so a test can make that same store fail through
    // this pointer.
    std::shared_ptr<platform::MemoryCredentialStore> keys = std::make_shared<platform::MemoryCredentialStore>();
    velto::testing::TempDir steam_root;
};

// The three refused keys have 31 characters, 33 characters, and 32 with a final "g", which is not
// a hexadecimal digit. So both the length and the alphabet are checked.
TEST_F(SteamPanelTest, AKeyRefusedOnTheUiThreadStartsNoJob) {
    for (const char* typed : {"0123456789abcdef0123456789ABCDE", "0123456789abcdef0123456789ABCDEF0",
                              "0123456789abcdef0123456789ABCDEg"}) {
        state().set_steam_key_field_text(QString::fromLatin1(typed));
        press_row(4);
        // Read right after the press with no wait, so the refusal has to happen within the press
        // itself.
        EXPECT_EQ(ui::running_jobs(), 0U) << typed;
        EXPECT_EQ(status(), "That isn't a Steam Web API key. Keys are 32 letters and numbers.");
        EXPECT_TRUE(std::holds_alternative<panel::Idle>(ui_state().steam_panel));
        EXPECT_EQ(state().steam_key_field_text().toStdString(), typed) << "a refused check keeps the field";
    }
    // Spaces around a key are trimmed; with no profile the check only looks at the disk.
    state().set_steam_key_field_text(QStringLiteral("  %1 ").arg(QLatin1String(KEY)));
    press_row(4);
    EXPECT_EQ(label(), "Checking…");
    EXPECT_EQ(status(), "Looking for your Steam games…");
    press_row(4);  // nothing while it checks
    EXPECT_EQ(label(), "Checking…");
    ASSERT_TRUE(finish_jobs());
    EXPECT_EQ(status(), "Add your Steam profile address above to see every game you own. 0 installed on this computer. "
                        "There is nothing to import yet.");
    EXPECT_EQ(label(), "Check again");
    EXPECT_TRUE(state().steam_key_stored());
    EXPECT_TRUE(state().steam_key_field_text().isEmpty());
    // The store holds the key without the two leading spaces and the trailing one that were typed.
    EXPECT_EQ(platform::keychain_get(platform::KeychainEntry::SteamWebApiKey).value(), std::optional<std::string>(KEY));
}

TEST_F(SteamPanelTest, TheStoredKeyFlagFollowsWhatTheStoreHolds) {
    // Field 1 is the key and field 0 the profile. This path saves the key without starting a
    // check, and the field empties before the save has finished.
    submit_key_field(ui_state(), 1, std::string("  ") + KEY + " ");
    EXPECT_EQ(status(), "Saving the key…");
    EXPECT_TRUE(state().steam_key_field_text().isEmpty());
    ASSERT_TRUE(finish_jobs());
    EXPECT_EQ(status(), "Key saved in this computer's keychain.");
    EXPECT_TRUE(state().steam_key_stored());

    // A failed save keeps the old key, so the page still says one is saved.
    keys->fail_with("the keyring is locked");
    // The failure set on the store stays in force, so both this save and the check further down
    // meet it.
    submit_key_field(ui_state(), 1, KEY);
    ASSERT_TRUE(finish_jobs());
    EXPECT_EQ(status(), "Could not save the key: the keyring is locked");
    EXPECT_TRUE(state().steam_key_stored());

    // A check that cannot store the typed key leaves the field and the flag as they were.
    ui_state().steam_key_stored = false;
    state().set_steam_key_field_text(QString::fromLatin1(KEY));
    press_row(4);
    ASSERT_TRUE(finish_jobs());
    EXPECT_EQ(status(), "Could not save the key: the keyring is locked");
    EXPECT_FALSE(state().steam_key_stored());
    EXPECT_EQ(state().steam_key_field_text().toStdString(), KEY);
    EXPECT_EQ(label(), "Check my Steam games");

    // The store is still failing, yet the message is about the key's form: the form is checked
    // before any save begins.
    submit_key_field(ui_state(), 1, "not a key");
    EXPECT_EQ(status(), "That isn't a Steam Web API key. Keys are 32 letters and numbers.");
    EXPECT_EQ(ui::running_jobs(), 0U);
}

TEST_F(SteamPanelTest, AProfileIsStoredEvenWhenItDoesNotParse) {
    submit_key_field(ui_state(), 0, "   ");
    EXPECT_EQ(ui_state().app_settings.steam_profile, "");
    EXPECT_EQ(status(), "Enter your Steam profile address.");
    submit_key_field(ui_state(), 0, " https://steamcommunity.com/id/robin ");
    EXPECT_EQ(ui_state().app_settings.steam_profile, "https://steamcommunity.com/id/robin");
    EXPECT_EQ(status(), "Profile saved.");
}

TEST_F(SteamPanelTest, ChangedChoicesDropAKeptCheck) {
    // A finished check is put in place by hand, so no job runs, and refresh_art_menu brings the
    // label up to date. With installed only off, the one owned game counts although it is not
    // installed, giving "Import 1 games".
    ui_state().steam_panel = panel::Checked{{{.app_id = 10, .name = "Away", .owned = true, .install = steam::SteamInstall::NotInstalled}}};
    refresh_art_menu(ui_state());
    EXPECT_EQ(label(), "Import 1 games");
    press_row(3);  // installed only: the list made under the old choice goes
    EXPECT_TRUE(ui_state().app_settings.steam_scope);
    EXPECT_TRUE(state().steam_installed_only());
    EXPECT_EQ(label(), "Check my Steam games");
    EXPECT_EQ(status(), "Choices changed. Check again to see what will be imported.");

    // The same list with installed only now on: its single game is not installed, so 0 are left to
    // import and the button offers a new check.
    ui_state().steam_panel = panel::Checked{{{.app_id = 10, .name = "Away", .owned = true, .install = steam::SteamInstall::NotInstalled}}};
    refresh_art_menu(ui_state());
    EXPECT_EQ(label(), "Check again") << "nothing installed to import";
    // A new profile also drops the kept check, and that message takes the place of "Profile
    // saved."
    submit_key_field(ui_state(), 0, "https://steamcommunity.com/id/robin");
    EXPECT_EQ(status(), "Choices changed. Check again to see what will be imported.");

    press_row(5);
    EXPECT_TRUE(ui_state().app_settings.sale_popups);
    EXPECT_TRUE(state().sale_popups_on());
}

TEST_F(SteamPanelTest, KeyFieldRowsFocusTheFieldOrOpenTheKeyboard) {
    // The requested field stays 1 on the second press, so only the growing serial tells the two
    // requests apart. It is compared with its starting value, not with a fixed number.
    const int serial = state().key_field_focus_serial();
    press_row(1);
    press_row(1);
    EXPECT_EQ(state().key_field_focus_request(), 1);
    EXPECT_EQ(state().key_field_focus_serial(), serial + 2) << "the same field asked twice moves the focus twice";

    ui_state().app_settings.steam_profile = "robin";
    // With a controller, the settings close and the on-screen keyboard opens, filled with the
    // stored profile.
    ui_state().input_from_controller = true;
    press_row(0);
    EXPECT_FALSE(state().settings_open());
    EXPECT_TRUE(state().keyboard_open());
    EXPECT_EQ(ui_state().entry_text, "robin");
}

// A check or an import that ends after an art run took the panel over leaves the run in charge: it can
// still be stopped, and its progress still shows.
TEST_F(SteamPanelTest, ALateCheckOrImportLeavesAnArtRunAlone) {
    auto progress = std::make_shared<steam::ArtProgress>();
    press_row(4);
    ASSERT_TRUE(std::holds_alternative<panel::Checking>(ui_state().steam_panel));
    EXPECT_FALSE(art_run_may_start(ui_state()));
    // Swapped in before any events are processed, so the check's continuation, run by
    // finish_jobs(), finds a panel that is no longer Checking.
    ui_state().steam_panel = panel::ArtRunning{progress};
    ASSERT_TRUE(finish_jobs());
    EXPECT_TRUE(std::holds_alternative<panel::ArtRunning>(ui_state().steam_panel));
    EXPECT_EQ(label(), "Stop downloading art");
    // During an art run the same button asks it to stop. The flag is set on the shared progress
    // object, which the test still holds.
    press_row(4);
    EXPECT_TRUE(progress->cancelled.load());
    EXPECT_EQ(status(), "Stopping after the downloads already running…");

    // The import's end alike (its library is missing here, so it fails).
    ui_state().data_dir = steam_root.path() / "no such folder";
    ui_state().steam_panel = panel::Checked{{{.app_id = 10, .name = "Here", .owned = true, .install = steam::SteamInstall::Installed}}};
    press_row(4);
    ASSERT_TRUE(std::holds_alternative<panel::Importing>(ui_state().steam_panel));
    EXPECT_FALSE(art_run_may_start(ui_state()));
    ui_state().steam_panel = panel::ArtRunning{progress};
    ASSERT_TRUE(finish_jobs());
    EXPECT_TRUE(std::holds_alternative<panel::ArtRunning>(ui_state().steam_panel));
    EXPECT_FALSE(status().starts_with("Import failed")) << "the run's own line stays";
    EXPECT_EQ(label(), "Stop downloading art");

    // Idle permits a new art run, where Checking and Importing above both refused one.
    ui_state().steam_panel = panel::Idle{};
    EXPECT_TRUE(art_run_may_start(ui_state()));
}

TEST_F(SteamPanelTest, AFailedImportLosesNothingAndChecksAgainNextTime) {
    ui_state().data_dir = steam_root.path() / "no such folder";
    ui_state().steam_panel = panel::Checked{{{.app_id = 10, .name = "Here", .owned = true, .install = steam::SteamInstall::Installed}}};
    press_row(4);
    EXPECT_EQ(status(), "Adding 1 games to your library…");
    EXPECT_EQ(label(), "Importing…");
    ASSERT_TRUE(finish_jobs());
    // Only the fixed opening is compared, since the rest carries the error's own text.
    EXPECT_TRUE(status().starts_with("Import failed, and nothing was lost: ")) << status();
    // The kept list is gone after the failure, so the next press checks again instead of repeating
    // the import.
    EXPECT_EQ(label(), "Check my Steam games");
}

}  // namespace
}  // namespace velto::screens
