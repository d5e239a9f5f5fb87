// Connecting Steam as a person does: a Steam folder on disk, a loopback server playing Steam's Web API,
// the profile and key typed on the Steam page, the button pressed to check and again to import, and
// the grid filled; a second round changes nothing, and the key never reaches a log line. A binary of
// its own: the program reads Steam's addresses once per process.
#include "../screen_fixture.hpp"

#include "support/http_test_server.hpp"
#include "logging/logging.hpp"
#include "platform/credential_store.hpp"
#include "platform/keychain.hpp"
#include "screens/screen_entries.hpp"
#include "steam_files.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"

#include <QCoreApplication>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <cstdlib>

namespace velto::screens {
namespace {

using velto::testing::HttpTestRequest;
using velto::testing::HttpTestResponse;
using velto::testing::HttpTestServer;

constexpr const char* KEY = "0123456789abcdef0123456789ABCDEF";
constexpr const char* STEAMID = "76561197960287930";

HttpTestResponse json(std::string body) { return {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)}; }

HttpTestServer& steam() {
    static HttpTestServer server([](const HttpTestRequest& request) {
        if (request.path() == "/ISteamUser/ResolveVanityURL/v1/")
            return json(std::string(R"({"response":{"success":1,"steamid":")") + STEAMID + R"("}})");
        if (request.path() == "/IPlayerService/GetOwnedGames/v1/")
            return json(R"({"response":{"game_count":2,"games":[
                {"appid":10,"name":"Installed Here","playtime_forever":90,"rtime_last_played":1700000000},
                {"appid":30,"name":"Owned Elsewhere","playtime_forever":0}]}})");
        return HttpTestResponse::text(404, "no");
    });
    return server;
}

// Every game and launch target of the library, one line each.
std::string dump(const std::filesystem::path& library) {
    auto conn = storage::open_library_read_only(library);
    EXPECT_TRUE(conn.has_value());
    if (!conn) return {};
    std::string out;
    for (const char* sql :
         {"SELECT id || '|' || title || '|' || COALESCE(play_minutes, '') FROM games ORDER BY id",
          "SELECT game_id || '|' || source_id || '|' || source_key || '|' || entitlement || '|' || install_state FROM launch_targets ORDER BY id"}) {
        auto stmt = conn->prepare(sql);
        EXPECT_TRUE(stmt.has_value()) << sql;
        if (!stmt) continue;
        auto rows = storage::collect_rows<std::string>(*stmt, [](const storage::Statement& row) { return row.get<std::string>(0); });
        EXPECT_TRUE(rows.has_value()) << sql;
        if (rows)
            for (const std::string& row : *rows) out += row + "\n";
    }
    return out;
}

constexpr const char* LOGS[] = {"velto::app", "velto::net", "velto::platform", "velto::steam::art", "velto::steam::info",
                                "velto::ui", "velto::ui::console", "velto::ui::extras", "velto::ui::steam_panel",
                                "velto::ui::stores_panel"};

class SteamConnectTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        setenv("VELTO_STEAM_API_BASE", steam().url().c_str(), 1);
        ScreenTest::SetUp();
        platform::install_default_credential_store(keys);
        // A Steam folder with one game installed and one half downloaded.
        const std::filesystem::path root = steam_dir.path();
        bench::write_file(root / "steamapps" / "libraryfolders.vdf",
                          "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + root.string() + "\"\n\t}\n}\n");
        bench::write_manifest(root, 10, "Installed Here");
        bench::write_manifest(root, 20, "Half Downloaded", "2");
        setenv("VELTO_STEAM_ROOT", root.c_str(), 1);
        const auto library = data.path() / storage::LIBRARY_FILE_NAME;
        ASSERT_TRUE(storage::open_library_db(library).has_value());
        start_database_on(library);
        // Every line of every log the program writes, at every level.
        for (const char* name : LOGS) {
            logging::target(name).set_level(spdlog::level::trace);
            logging::target(name).sinks().push_back(lines);
        }
    }
    void TearDown() override {
        EXPECT_TRUE(ui::wait_for_jobs(std::chrono::seconds(10)));
        for (const char* name : LOGS) std::erase(logging::target(name).sinks(), lines);
        platform::install_default_credential_store(nullptr);
        unsetenv("VELTO_STEAM_ROOT");
        ScreenTest::TearDown();
    }

    bool settle_until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (done()) return true;
        }
        return done();
    }
    std::string status() { return state().steam_status_text().toStdString(); }
    std::string label() { return state().steam_check_label().toStdString(); }

    velto::testing::EnvGuard keychain_on{"VELTO_NO_KEYCHAIN", nullptr};
    std::shared_ptr<platform::MemoryCredentialStore> keys = std::make_shared<platform::MemoryCredentialStore>();
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(100000);
    velto::testing::TempDir steam_dir;
    velto::testing::TempDir data;
};

TEST_F(SteamConnectTest, ConnectImportsInstalledAndOwnedGamesAndASecondConnectChangesNothing) {
    open_settings_at(ui_state(), "Steam");
    state().set_steam_profile_field_text(QStringLiteral("https://steamcommunity.com/id/robin"));
    state().set_steam_key_field_text(QString::fromLatin1(KEY));
    state().settings_row_activated(4);
    ASSERT_TRUE(settle_until([&] { return label() != "Checking…"; })) << status();
    EXPECT_EQ(status(), "Found 2 games you own on Steam. 1 installed on this computer. Ready to import 3 games. "
                        "Their art needs about 1 MB.");
    EXPECT_EQ(label(), "Import 3 games");
    EXPECT_TRUE(state().steam_key_field_text().isEmpty());
    EXPECT_TRUE(state().steam_key_stored());
    EXPECT_EQ(ui_state().app_settings.steam_profile, "https://steamcommunity.com/id/robin");

    state().settings_row_activated(4);
    EXPECT_EQ(status(), "Adding 3 games to your library…");
    ASSERT_TRUE(settle_until([&] { return label() == "Check my Steam games"; })) << status();
    EXPECT_EQ(status(), "Added 3 games and updated 0.");
    ASSERT_TRUE(settle_until([&] { return ui_state().game_count == 3; })) << ui_state().game_count;
    const std::string first = dump(data.path() / storage::LIBRARY_FILE_NAME);
    EXPECT_NE(first.find("Installed Here"), std::string::npos) << first;
    EXPECT_NE(first.find("Owned Elsewhere"), std::string::npos) << first;
    EXPECT_NE(first.find("Half Downloaded"), std::string::npos) << first;

    // Again, with the stored key: the same games are found and writing them changes nothing.
    state().settings_row_activated(4);
    ASSERT_TRUE(settle_until([&] { return label() == "Import 3 games"; })) << status();
    state().settings_row_activated(4);
    ASSERT_TRUE(settle_until([&] { return label() == "Check my Steam games"; })) << status();
    EXPECT_EQ(status(), "Added 0 games and updated 3.");
    EXPECT_EQ(dump(data.path() / storage::LIBRARY_FILE_NAME), first);
    EXPECT_EQ(ui_state().game_count, 3U);

    // Steam was asked with the key; no log line ever held it.
    bool asked_with_key = false;
    for (const HttpTestRequest& request : steam().requests()) asked_with_key |= request.target.find(KEY) != std::string::npos;
    EXPECT_TRUE(asked_with_key);
    const auto logged = lines->last_formatted();
    EXPECT_FALSE(logged.empty());
    for (const std::string& line : logged) EXPECT_EQ(line.find(KEY), std::string::npos) << line;
}

}  // namespace
}  // namespace velto::screens
