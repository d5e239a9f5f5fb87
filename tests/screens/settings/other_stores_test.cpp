// The Other stores page in the window and what its rows do: the selection and the two button rows,
// the key fields' focus, Enter and Escape, and Epic's sign-in, update and sign-out end to end
// against a loopback Epic, an in-memory keyring and a real library with its database thread. The
// program reads the stores' addresses once per process, so this binary points them at its server
// before anything asks for them.
#include "../screen_fixture.hpp"

#include "platform/credential_store.hpp"
#include "platform/keychain.hpp"
#include "screens/screen_entries.hpp"
#include "screens/settings/other_stores.hpp"
#include "screens/settings/settings_nav.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_proxy.hpp"

#include <QTest>

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace velto::screens {
namespace {

using platform::KeychainEntry;
using velto::testing::HttpTestRequest;
using velto::testing::HttpTestResponse;

constexpr const char* EPIC_CODE = "EpicCode0123456789abcdefABCDEF99";

std::atomic<int> token_status{200};

HttpTestResponse epic_answer(const HttpTestRequest& r) {
    const std::string path = r.path();
    if (path == "/account/api/oauth/token") {
        return HttpTestResponse::text(token_status, R"({"access_token":"epic-access-1","refresh_token":"epic-refresh-2"})");
    }
    if (path == "/library/api/public/items") {
        return HttpTestResponse::text(200, R"({"records":[{"namespace":"ns","catalogItemId":"id1","appName":"App"}]})");
    }
    if (path.starts_with("/catalog/")) return HttpTestResponse::text(200, R"({"id1":{"title":"Loopback Quest"}})");
    return HttpTestResponse::text(404, "");
}

class OtherStoresTest : public testing::ScreenTest {
protected:
    // The server lives as long as the process: a repeated run of the suite finds the addresses read
    // the first time.
    static void SetUpTestSuite() {
        if (server) return;
        server = new velto::testing::HttpTestServer(&epic_answer);
        const std::string base = server->url();
        for (const char* name : {"VELTO_EPIC_WEB_BASE", "VELTO_EPIC_ACCOUNT_BASE", "VELTO_EPIC_LIBRARY_BASE",
                                 "VELTO_EPIC_CATALOG_BASE"}) {
            ::setenv(name, base.c_str(), 1);
        }
        ::setenv("VELTO_EPIC_CLIENT_ID", "0123456789abcdef0123456789abcdef", 1);
        ::setenv("VELTO_EPIC_CLIENT_SECRET", "fedcba9876543210fedcba9876543210", 1);
        // GOG stays without a client: its sign-in says it is not set up.
        ::unsetenv("VELTO_GOG_CLIENT_ID");
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    }
    void SetUp() override {
        ScreenTest::SetUp();
        platform::install_default_credential_store(keys);
        window->globals().set_reduced_motion(true);
        window->show();
        window->quick_window().resize(1920, 1080);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->quick_window()));
        start_database(dir.path(), 5);
        token_status = 200;
    }
    void TearDown() override {
        EXPECT_TRUE(ui::wait_for_jobs(std::chrono::seconds(10)));
        platform::install_default_credential_store(nullptr);
        ScreenTest::TearDown();
    }

    void open_page() {
        open_settings_at(ui_state(), "Other stores");
        lay_out();
    }
    void cursor(bool in_section, std::uint64_t row) {
        ui_state().settings_in_section = in_section;
        ui_state().settings_row = row;
        sync_settings_view(ui_state());
    }
    std::string status() { return state().stores_status().toStdString(); }
    /// Waits for the status line to leave `passing` and returns what it says then.
    std::string status_after(const std::string& passing) {
        EXPECT_TRUE(ui::testing::wait_until([&] { return status() != passing; })) << passing;
        return status();
    }
    std::int64_t games() {
        auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
        return conn->query_value<std::int64_t>("SELECT count(*) FROM games").value().value_or(-1);
    }

    static inline velto::testing::HttpTestServer* server = nullptr;
    velto::testing::TempDir dir;
    velto::testing::EnvGuard keychain_on{"VELTO_NO_KEYCHAIN", nullptr};
    velto::testing::EnvGuard no_wine{"WINEPREFIX", (dir / "no-wine").string().c_str()};
    velto::testing::EnvGuard opener{"VELTO_OPENER", (dir / "opener").string().c_str()};
    std::shared_ptr<platform::MemoryCredentialStore> keys = std::make_shared<platform::MemoryCredentialStore>();
};

TEST_F(OtherStoresTest, TheCursorRowLightsItsElementWhateverTheScreenOrder) {
    open_page();
    const char* elements[] = {"epicSignInButton", "epicCodeField",  "gogSignInButton", "gogAddressField",
                              "findInstalledButton", "updateOwnedButton", "signOutButton"};
    for (std::uint64_t row = 0; row < 7; ++row) {
        SCOPED_TRACE(elements[row]);
        cursor(true, row);
        for (std::uint64_t other = 0; other < 7; ++other) {
            EXPECT_EQ(item(elements[other])->property("selected").toBool(), other == row) << elements[other];
        }
        cursor(false, row);
        for (const char* element : elements) EXPECT_FALSE(item(element)->property("selected").toBool()) << element;
    }
    // The Epic field lies below both sign-in buttons, which share the first line.
    EXPECT_GT(scene_rect("epicCodeField").top(), scene_rect("gogSignInButton").bottom());
    EXPECT_EQ(scene_rect("epicSignInButton").top(), scene_rect("gogSignInButton").top());
    EXPECT_DOUBLE_EQ(scene_rect("findInstalledButton").height(), 39.0);
    EXPECT_EQ(scene_rect("updateOwnedButton").left() - scene_rect("findInstalledButton").right(), 16.0);

    // A long status wraps and makes the page taller; an empty one keeps the line.
    const double short_height = scene_rect("storesStatus").height();
    ui_state().play_mode = true;
    state().set_play_mode(true);
    std::string long_status;
    for (int i = 0; i < 200; ++i) long_status += "word ";
    set_stores_status(ui_state(), long_status);
    lay_out();
    EXPECT_DOUBLE_EQ(scene_rect("findInstalledButton").height(), 52.0);
    EXPECT_GT(scene_rect("storesStatus").height(), short_height);
    EXPECT_LE(scene_rect("storesStatus").right(), scene_rect("settingsPageArea").right() + 0.5);
}

TEST_F(OtherStoresTest, KeyFieldsTakeTheFocusOnRequestAndSendTheirTextOnEnter) {
    open_page();
    QQuickItem* epic_input = find_in(item("epicCodeField"), QStringLiteral("input"));
    QQuickItem* gog_input = find_in(item("gogAddressField"), QStringLiteral("input"));
    ASSERT_TRUE(epic_input && gog_input);
    state().settings_row_activated(1);
    EXPECT_TRUE(epic_input->hasActiveFocus());
    state().settings_row_activated(3);
    EXPECT_TRUE(gog_input->hasActiveFocus());
    state().settings_row_activated(1);
    state().settings_row_activated(1);  // asked again: the serial moves on, the field keeps the focus
    EXPECT_TRUE(epic_input->hasActiveFocus());

    // Enter in the empty field still sends it, and the program says what it expected.
    QTest::keyClick(&window->quick_window(), Qt::Key_Return);
    EXPECT_EQ(status(), "That doesn't look like Epic's code. It's a long run of letters and numbers after \"authorizationCode\".");
    for (char c : std::string("not a code")) QTest::keyClick(&window->quick_window(), c);
    EXPECT_EQ(state().epic_code_field_text(), QStringLiteral("not a code"));
    QTest::keyClick(&window->quick_window(), Qt::Key_Return);
    EXPECT_EQ(state().epic_code_field_text(), QStringLiteral("not a code")) << "an unusable text stays";
    // Escape gives the keys back to the dialog and keeps the text.
    QTest::keyClick(&window->quick_window(), Qt::Key_Escape);
    EXPECT_FALSE(epic_input->hasActiveFocus());
    EXPECT_TRUE(item("settingsKeyScope")->hasActiveFocus());
    EXPECT_EQ(state().epic_code_field_text(), QStringLiteral("not a code"));

    state().key_field_submitted(4, QStringLiteral("https://example.invalid/on_login_success?origin=client"));
    EXPECT_EQ(status(), "That doesn't look like GOG's address. It should contain \"code=\".");

    // With a controller the row opens the on-screen keyboard for the field instead.
    ui_state().input_from_controller = true;
    activate_settings_row(ui_state(), 8, 3);
    EXPECT_EQ(ui_state().overlay.tag, ui::OverlayKind::Keyboard);
    EXPECT_FALSE(state().settings_open());
    EXPECT_EQ(ui_state().text_entry,
              ui::TextEntryPurpose(ui::TextEntryPurpose::EditField{ui::TextEntryPurpose::Field::SettingsKey, 4}));
}

TEST_F(OtherStoresTest, SignInThenUpdateThenSignOutThroughThePage) {
    ui::UiState& s = ui_state();
    open_page();
    std::filesystem::path calls = dir / "opened";
    {
        std::ofstream script(dir / "opener");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << calls.string() << "'\n";
    }
    std::filesystem::permissions(dir / "opener", std::filesystem::perms::owner_all);

    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, centre_of("epicSignInButton"));
    EXPECT_TRUE(status().starts_with("Sign in on the Epic page that opened.")) << status();
    ASSERT_TRUE(ui::testing::wait_until([&] { return std::filesystem::exists(calls); }));
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, centre_of("gogSignInButton"));
    EXPECT_EQ(status(), "GOG sign-in is not set up in this build.");

    // The whole page Epic finishes on, pasted: the field empties and the sign-in runs.
    const std::int64_t before = games();
    const std::uint64_t queries_before = queries();
    state().set_epic_code_field_text(QStringLiteral(R"({"redirectUrl":"x","authorizationCode":")") + QString::fromLatin1(EPIC_CODE) +
                                     QStringLiteral(R"(","sid":null})"));
    state().key_field_submitted(3, state().epic_code_field_text());
    EXPECT_TRUE(state().epic_code_field_text().isEmpty());
    EXPECT_EQ(status_after("Signing in and reading your games…"),
              "Epic: 1 new, 0 joined to games you already had from another store, 0 updated.");
    EXPECT_EQ(games(), before + 1);
    EXPECT_GT(queries(), queries_before) << "the grid reads the library again";
    EXPECT_EQ(platform::keychain_get(KeychainEntry::EpicSignIn).value(), "epic-refresh-2");

    state().settings_row_activated(5);
    EXPECT_EQ(status_after("Updating your Epic and GOG games…"),
              "Epic: 0 new, 0 joined to games you already had from another store, 1 updated.");

    // Sign-out runs in a job; the games stay.
    state().settings_row_activated(6);
    EXPECT_EQ(status_after(status()), "Signed out of Epic and GOG. Their games stay in your library.");
    EXPECT_FALSE(platform::keychain_get(KeychainEntry::EpicSignIn).value());
    EXPECT_EQ(games(), before + 1);
    state().settings_row_activated(6);  // signed out already: still signed out
    ASSERT_TRUE(ui::wait_for_jobs(std::chrono::seconds(5)));
    QTest::qWait(20);
    EXPECT_EQ(status(), "Signed out of Epic and GOG. Their games stay in your library.");

    state().settings_row_activated(5);
    EXPECT_EQ(status_after("Updating your Epic and GOG games…"), "Sign in to Epic or GOG first, using the buttons above.");
    EXPECT_EQ(s.overlay.tag, ui::OverlayKind::Settings);
}

TEST_F(OtherStoresTest, FailuresShowTheirLineAndLeaveTheGridAlone) {
    open_page();
    token_status = 401;
    const std::uint64_t queries_before = queries();
    state().key_field_submitted(3, QString::fromLatin1(EPIC_CODE));
    EXPECT_EQ(status_after("Signing in and reading your games…"),
              "Epic didn't accept that. Codes only work once and expire after a few minutes, so sign in again and paste the new code.");
    EXPECT_EQ(queries(), queries_before);
    EXPECT_FALSE(platform::keychain_get(KeychainEntry::EpicSignIn).value());

    keys->fail_with("the keyring is locked");
    state().settings_row_activated(6);
    EXPECT_NE(status(), "Couldn't sign out: the keyring is locked") << "the keyring is reached from a job";
    EXPECT_EQ(status_after(status()), "Couldn't sign out: the keyring is locked");

    // An update that kept Epic's games and then failed on GOG: the grid reads them, the line says both.
    const std::uint64_t before_partial = queries();
    apply_store_import_result(ui_state(), {"Epic: 1 new. GOG answered with an error (status 503).", true, true});
    EXPECT_EQ(status(), "Epic: 1 new. GOG answered with an error (status 503).");
    EXPECT_GT(queries(), before_partial);

    // Nothing installed here: the scan says so, writes nothing.
    state().settings_row_activated(4);
    EXPECT_EQ(status_after("Looking for installed Epic, GOG and Xbox games…"),
              "Didn't find any installed Epic, GOG or Xbox games on this computer.");
}

}  // namespace
}  // namespace velto::screens
