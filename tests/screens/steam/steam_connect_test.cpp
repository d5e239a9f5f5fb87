// Connecting Steam as a person does: a Steam folder on disk, a loopback server playing Steam's Web API,
// the profile and key typed on the Steam page, the button pressed to check and again to import, and
// the grid filled; a second round changes nothing, and the key never reaches a log line. Then the
// quiet sync of a start with the key already stored: due, it imports and records its time, and the
// extras that follow announce the wishlist's new sales in the status line and through a stand-in
// `notify-send`; not due, Steam is asked nothing. A binary of its own: the program reads Steam's
// addresses once per process.
#include "../screen_fixture.hpp"

#include "app/startup.hpp"
#include "support/http_test_server.hpp"
#include "logging/logging.hpp"
#include "platform/credential_store.hpp"
#include "platform/keychain.hpp"
#include "screens/art/art_thread.hpp"
#include "screens/menus/menu_overlay.hpp"
#include "screens/screen_entries.hpp"
#include "screens/steam/quiet_sync.hpp"
#include "steam/web.hpp"
#include "steam_files.hpp"
#include "storage/library.hpp"
#include "storage/settings.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"

#include <QCoreApplication>
#include <QTest>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <cstdlib>
#include <mutex>

namespace velto::screens {
namespace {

using velto::testing::HttpTestRequest;
using velto::testing::HttpTestResponse;
using velto::testing::HttpTestServer;

constexpr const char* KEY = "0123456789abcdef0123456789ABCDEF";
constexpr const char* STEAMID = "76561197960287930";
constexpr const char* PROFILE = "https://steamcommunity.com/id/robin";

HttpTestResponse json(std::string body) { return {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)}; }

// A game on the wishlist with its discount in percent.
struct Wished {
    std::uint32_t appid = 0;
    std::string name;
    int discount = 0;
};

// The wishlist Steam gives; none: Steam has no wishlist to give (the wishlist step fails). An empty
// wishlist is answered as Steam answers it, without the list.
std::mutex wished_lock;
std::optional<std::vector<Wished>> wished;

void set_wishlist(std::optional<std::vector<Wished>> games) {
    std::lock_guard lock(wished_lock);
    wished = std::move(games);
}

std::optional<HttpTestResponse> wishlist_answer(const HttpTestRequest& request) {
    std::lock_guard lock(wished_lock);
    if (!wished) return std::nullopt;
    if (request.path() == "/IWishlistService/GetWishlist/v1/") {
        if (wished->empty()) return json(R"({"response":{}})");
        steam::Json items = steam::Json::array();
        for (const Wished& game : *wished) items.push_back({{"appid", game.appid}, {"date_added", 1700000000 - game.appid}});
        return json(steam::Json{{"response", {{"items", items}}}}.dump());
    }
    if (request.path() == "/IStoreBrowseService/GetItems/v1/") {
        steam::Json items = steam::Json::array();
        for (const Wished& game : *wished)
            items.push_back({{"appid", game.appid},
                             {"name", game.name},
                             {"best_purchase_option",
                              {{"formatted_final_price", "$5.00"}, {"final_price_in_cents", 500}, {"discount_pct", game.discount}}}});
        return json(steam::Json{{"response", {{"store_items", items}}}}.dump());
    }
    return std::nullopt;
}

HttpTestServer& steam() {
    static HttpTestServer server([](const HttpTestRequest& request) {
        if (request.path() == "/ISteamUser/ResolveVanityURL/v1/")
            return json(std::string(R"({"response":{"success":1,"steamid":")") + STEAMID + R"("}})");
        if (request.path() == "/IPlayerService/GetOwnedGames/v1/")
            return json(R"({"response":{"game_count":2,"games":[
                {"appid":10,"name":"Installed Here","playtime_forever":90,"rtime_last_played":1700000000},
                {"appid":30,"name":"Owned Elsewhere","playtime_forever":0}]}})");
        if (request.path() == "/ISteamUserStats/GetPlayerAchievements/v1/")
            return json(R"({"playerstats":{"success":true,"achievements":[{"achieved":1},{"achieved":0}]}})");
        if (auto answer = wishlist_answer(request)) return *answer;
        return HttpTestResponse::text(404, "no");
    });
    return server;
}

std::size_t requests_for(std::string_view path) {
    std::size_t count = 0;
    for (const HttpTestRequest& request : steam().requests()) count += request.path() == path;
    return count;
}

// The program's Steam is the loopback one: its Web API and pictures, and a Steam folder made here
// with one game installed and one half downloaded.
void use_loopback_steam(const std::filesystem::path& root) {
    setenv("VELTO_STEAM_API_BASE", steam().url().c_str(), 1);
    setenv("VELTO_STEAM_PICTURE_BASE", steam().url("/pictures").c_str(), 1);
    bench::write_file(root / "steamapps" / "libraryfolders.vdf",
                      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + root.string() + "\"\n\t}\n}\n");
    bench::write_manifest(root, 10, "Installed Here");
    bench::write_manifest(root, 20, "Half Downloaded", "2");
    setenv("VELTO_STEAM_ROOT", root.c_str(), 1);
}

// A `notify-send` in `bin` that appends each of its arguments, a line each, to `out`.
void write_notifier(const std::filesystem::path& bin, const std::filesystem::path& out) {
    const std::filesystem::path program = bin / "notify-send";
    bench::write_file(program, "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\" >> '" + out.string() + "'; done\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

// Every non-empty text a window property took while `scope` lives, in order.
template <class Changed, class Read>
void record_texts(QObject& scope, ui::MainWindowState& props, Changed changed, Read read, std::vector<std::string>& into) {
    QObject::connect(&props, changed, &scope, [&props, read, &into] {
        const QString text = (props.*read)();
        if (!text.isEmpty()) into.push_back(text.toStdString());
    });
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

// Every line of every log the program writes, at every level, while it lives.
class LogLines {
public:
    LogLines() {
        for (const char* name : LOGS) {
            logging::target(name).set_level(spdlog::level::trace);
            logging::target(name).sinks().push_back(sink_);
        }
    }
    ~LogLines() {
        for (const char* name : LOGS) std::erase(logging::target(name).sinks(), sink_);
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    std::vector<std::string> all() const { return sink_->last_formatted(); }
    /// The lines that hold `text`.
    std::size_t count(std::string_view text) const {
        return std::ranges::count_if(all(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(100000);
};

class SteamConnectTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        use_loopback_steam(steam_dir.path());
        ScreenTest::SetUp();
        platform::install_default_credential_store(keys);
        const auto library = data.path() / storage::LIBRARY_FILE_NAME;
        ASSERT_TRUE(storage::open_library_db(library).has_value());
        start_database_on(library);
    }
    void TearDown() override {
        EXPECT_TRUE(ui::wait_for_jobs(std::chrono::seconds(10)));
        set_extras_thread_starter({});
        set_art_thread_starter({});
        set_wishlist(std::nullopt);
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

    /// The extras of a sync on their own thread, with the stored key and the profile; true once
    /// their last result (the achievements) has arrived.
    bool refresh_extras() {
        const std::size_t before = logs.count("achievements read");
        start_steam_extras(ui_state());
        return settle_until([&] { return logs.count("achievements read") > before; });
    }
    /// The art runs that new games start are held, not run (the art run has tests of its own), and
    /// every text the Steam page's status takes from now on is kept in `statuses`.
    void hold_art_runs_and_record_statuses() {
        set_art_thread_starter([this](std::function<void()> body) -> std::expected<void, std::string> {
            art_runs.push_back(std::move(body));
            return {};
        });
        record_texts(recorder, state(), &ui::MainWindowState::steam_status_text_changed, &ui::MainWindowState::steam_status_text, statuses);
    }
    void store_key_and_profile() {
        ASSERT_TRUE(platform::keychain_set(platform::KeychainEntry::SteamWebApiKey, KEY));
        ui_state().app_settings.steam_profile = PROFILE;
    }

    velto::testing::EnvGuard keychain_on{"VELTO_NO_KEYCHAIN", nullptr};
    std::shared_ptr<platform::MemoryCredentialStore> keys = std::make_shared<platform::MemoryCredentialStore>();
    LogLines logs;
    velto::testing::TempDir steam_dir;
    velto::testing::TempDir data;
    std::vector<std::function<void()>> art_runs;
    std::vector<std::string> statuses;
    QObject recorder;  // ends the recording before `statuses` goes
};

TEST_F(SteamConnectTest, ConnectImportsInstalledAndOwnedGamesAndASecondConnectChangesNothing) {
    open_settings_at(ui_state(), "Steam");
    state().set_steam_profile_field_text(QString::fromLatin1(PROFILE));
    state().set_steam_key_field_text(QString::fromLatin1(KEY));
    state().settings_row_activated(4);
    ASSERT_TRUE(settle_until([&] { return label() != "Checking…"; })) << status();
    EXPECT_EQ(status(), "Found 2 games you own on Steam. 1 installed on this computer. Ready to import 3 games. "
                        "Their art needs about 1 MB.");
    EXPECT_EQ(label(), "Import 3 games");
    EXPECT_TRUE(state().steam_key_field_text().isEmpty());
    EXPECT_TRUE(state().steam_key_stored());
    EXPECT_EQ(ui_state().app_settings.steam_profile, PROFILE);

    state().settings_row_activated(4);
    EXPECT_EQ(status(), "Adding 3 games to your library…");
    // The import's line, then the information-only run that follows it, which leads to Downloads.
    ASSERT_TRUE(settle_until([&] { return status() == "Added 3 games and got their info. Tick the pictures you want, then press Download."; }))
        << status();
    EXPECT_EQ(label(), "Check my Steam games");
    EXPECT_EQ(state().settings_section(), 4);
    ASSERT_TRUE(settle_until([&] { return ui_state().game_count == 3; })) << ui_state().game_count;
    const std::string first = dump(data.path() / storage::LIBRARY_FILE_NAME);
    EXPECT_NE(first.find("Installed Here"), std::string::npos) << first;
    EXPECT_NE(first.find("Owned Elsewhere"), std::string::npos) << first;
    EXPECT_NE(first.find("Half Downloaded"), std::string::npos) << first;

    // Again, with the stored key: the same games are found and writing them changes nothing.
    state().settings_section_chosen(3);
    state().settings_row_activated(4);
    ASSERT_TRUE(settle_until([&] { return label() == "Import 3 games"; })) << status();
    state().settings_row_activated(4);
    ASSERT_TRUE(settle_until([&] { return status() == "Added 3 games and got their info. Tick the pictures you want, then press Download."; }))
        << status();
    EXPECT_EQ(label(), "Check my Steam games");
    EXPECT_EQ(dump(data.path() / storage::LIBRARY_FILE_NAME), first);
    EXPECT_EQ(ui_state().game_count, 3U);

    // Steam was asked with the key; no log line ever held it.
    bool asked_with_key = false;
    for (const HttpTestRequest& request : steam().requests()) asked_with_key |= request.target.find(KEY) != std::string::npos;
    EXPECT_TRUE(asked_with_key);
    const auto logged = logs.all();
    EXPECT_FALSE(logged.empty());
    for (const std::string& line : logged) EXPECT_EQ(line.find(KEY), std::string::npos) << line;
}

TEST_F(SteamConnectTest, NewSalesOnTheWishlistReachTheStatusLineAndANotification) {
    ASSERT_NO_FATAL_FAILURE(store_key_and_profile());
    // The name goes to notify-send as an argument of its own: no shell sees its quotes or `$HOME`.
    const Wished quoted{40, R"(Robin's "$HOME" `id` Game)", 40};
    const Wished second{41, "Second", 25};
    const Wished full_price{42, "Full Price", 0};
    const std::string two = "2 games on your wishlist are on sale. Open Menu, then Wishlist.";
    struct Case {
        const char* name;
        std::vector<Wished> wishlist;
        bool sale_popups;
        bool notifier_on_path;
        std::string notice;
    };
    const Case cases[] = {
        {"one on sale", {quoted, full_price}, true, true, R"(Robin's "$HOME" `id` Game is on sale: 40% off.)"},
        {"two on sale", {quoted, second, full_price}, true, true, two},
        {"pop-ups off", {quoted, second}, false, true, two},
        {"no notify-send", {second, full_price}, true, false, "Second is on sale: 25% off."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A library of its own, to which every game on sale is news.
        velto::testing::TempDir dir;
        ASSERT_TRUE(storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME));
        ui_state().data_dir = dir.path();
        ui_state().app_settings.sale_popups = c.sale_popups;
        velto::testing::TempDir bin;
        if (c.notifier_on_path) write_notifier(bin.path(), dir.path() / "notified");
        velto::testing::EnvGuard path("PATH", bin.path().c_str());
        set_wishlist(c.wishlist);
        state().set_status_message({});  // as the status line's timer leaves it

        QObject scope;
        std::vector<std::string> shown;
        record_texts(scope, state(), &ui::MainWindowState::status_message_changed, &ui::MainWindowState::status_message, shown);
        ASSERT_TRUE(refresh_extras());
        EXPECT_EQ(shown, std::vector<std::string>{c.notice});
        const bool notified = c.sale_popups && c.notifier_on_path;
        EXPECT_EQ(velto::testing::read_file(dir.path() / "notified"), notified ? "--app-name=Velto\nVelto\n" + c.notice + "\n" : "");
    }
    // Only the pop-up that found no notify-send says so, once.
    EXPECT_EQ(logs.count("couldn't show a notification"), 1u);
    EXPECT_EQ(logs.count("couldn't show a notification: notify-send is not on PATH"), 1u);
}

// The Wishlist panel over a stored wishlist: an emptied wishlist clears it with no error, and a
// request that fails keeps the stored games under the reason.
TEST_F(SteamConnectTest, TheWishlistPanelEmptiesWithTheWishlistAndKeepsItWhenSteamFails) {
    ASSERT_NO_FATAL_FAILURE(store_key_and_profile());
    const auto library = data.path() / storage::LIBRARY_FILE_NAME;
    const auto stored = [&] {
        auto conn = storage::open_library_read_only(library);
        return conn ? steam::load_wishlist(*conn).value_or(std::vector<steam::WishlistItem>{}).size() : 0;
    };
    const auto open_wishlist = [&](std::optional<std::vector<Wished>> steam_has) {
        {
            auto conn = storage::open_library_db(library);
            ASSERT_TRUE(conn);
            ASSERT_TRUE(steam::write_wishlist(*conn, {{40, "Kept", 100, "$5.00", 500, std::nullopt, 0}}));
        }
        set_wishlist(std::move(steam_has));
        const std::size_t asked = requests_for("/IWishlistService/GetWishlist/v1/");
        choose_main_menu_entry(ui_state(), 2);
        ASSERT_EQ(ui_state().menu.title, "Wishlist");
        ASSERT_TRUE(settle_until([&] { return requests_for("/IWishlistService/GetWishlist/v1/") > asked; }));
        ASSERT_TRUE(ui::wait_for_jobs(std::chrono::seconds(10)));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    using ui::menus::MenuRow;
    namespace row = ui::menus::row;

    ASSERT_NO_FATAL_FAILURE(open_wishlist(std::vector<Wished>{}));
    EXPECT_EQ(ui_state().menu.rows, (std::vector<MenuRow>{row::Info{"Your wishlist is empty, or Steam keeps it private.", ""}}));
    EXPECT_EQ(stored(), 0u);
    close_overlay(ui_state());

    ASSERT_NO_FATAL_FAILURE(open_wishlist(std::nullopt));  // Steam answers 404
    ASSERT_EQ(ui_state().menu.rows.size(), 2u);
    EXPECT_EQ(std::get<row::Info>(ui_state().menu.rows[0]).label, "Steam sent something Velto did not expect: status 404");
    EXPECT_EQ(ui_state().menu.rows[1], (MenuRow{row::PanelItem{"Kept", "$5.00", 40}}));
    EXPECT_EQ(stored(), 1u);
    close_overlay(ui_state());
}

TEST_F(SteamConnectTest, AGameStillOnSaleIsNotAnnouncedAgain) {
    ASSERT_NO_FATAL_FAILURE(store_key_and_profile());
    ui_state().app_settings.sale_popups = true;
    velto::testing::TempDir bin;
    write_notifier(bin.path(), data.path() / "notified");
    velto::testing::EnvGuard path("PATH", bin.path().c_str());
    struct Round {
        int first_discount;
        int second_discount;
        std::optional<std::string> notice;
    };
    const Round rounds[] = {
        {40, 0, "First is on sale: 40% off."},
        {40, 25, "Second is on sale: 25% off."},  // the first is still on sale: only the second is news
        {40, 25, std::nullopt},
        {0, 25, std::nullopt},
        {40, 25, "First is on sale: 40% off."},  // off sale in between, so on sale anew
    };
    std::string notified;
    for (std::size_t i = 0; i < std::size(rounds); ++i) {
        SCOPED_TRACE(i);
        set_wishlist(std::vector<Wished>{{50, "First", rounds[i].first_discount}, {51, "Second", rounds[i].second_discount}});
        QObject scope;
        std::vector<std::string> shown;
        record_texts(scope, state(), &ui::MainWindowState::status_message_changed, &ui::MainWindowState::status_message, shown);
        ASSERT_TRUE(refresh_extras());
        std::vector<std::string> expected;
        if (rounds[i].notice) {
            expected.push_back(*rounds[i].notice);
            notified += "--app-name=Velto\nVelto\n" + *rounds[i].notice + "\n";
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(velto::testing::read_file(data.path() / "notified"), notified);
    }
}

TEST_F(SteamConnectTest, ASyncWhoseExtrasCannotStartKeepsWhatItDid) {
    ASSERT_NO_FATAL_FAILURE(store_key_and_profile());
    set_wishlist(std::vector<Wished>{{40, "On Sale", 40}});
    set_extras_thread_starter([](const std::function<void()>&) -> std::expected<void, std::string> {
        return std::unexpected(std::string("Resource temporarily unavailable"));
    });
    ASSERT_NO_FATAL_FAILURE(hold_art_runs_and_record_statuses());
    const std::size_t wishlist_asked = requests_for("/IWishlistService/GetWishlist/v1/");

    constexpr std::int64_t NOW = 1'800'000'000;
    start_quiet_steam_sync(ui_state(), NOW);
    ASSERT_TRUE(settle_until([&] { return ui_state().app_settings.steam_synced_at == NOW; }));
    EXPECT_EQ(logs.count("couldn't start the extras: Resource temporarily unavailable"), 1u);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Added 3 new games from Steam.");
    EXPECT_EQ(art_runs.size(), 1u);
    EXPECT_TRUE(settle_until([&] { return ui_state().game_count == 3; })) << ui_state().game_count;
    EXPECT_EQ(requests_for("/IWishlistService/GetWishlist/v1/"), wishlist_asked);
}

TEST_F(SteamConnectTest, ASyncWithoutAKeyWritesTheGamesOnDiskAndANoNewsSyncStillCounts) {
    ui_state().app_settings.steam_profile = PROFILE;  // and no key stored
    std::size_t extras = 0;
    set_extras_thread_starter([&](std::function<void()> body) {
        ++extras;
        return ui::detail::try_spawn_job(std::move(body));
    });
    ASSERT_NO_FATAL_FAILURE(hold_art_runs_and_record_statuses());
    const std::size_t asked = steam().requests().size();

    // The two games on disk, found without asking Steam; the extras find no key and end silently.
    constexpr std::int64_t FIRST = 1'800'000'000;
    start_quiet_steam_sync(ui_state(), FIRST);
    ASSERT_TRUE(settle_until([&] { return ui_state().app_settings.steam_synced_at == FIRST && ui_state().game_count == 2; }))
        << ui_state().game_count;
    EXPECT_EQ(extras, 1u);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Added 2 new games from Steam.");
    EXPECT_EQ(art_runs.size(), 1u);

    // Nothing new: the time is recorded and the extras start, with no word on the Steam page.
    constexpr std::int64_t SECOND = FIRST + 21'600;
    statuses.clear();
    start_quiet_steam_sync(ui_state(), SECOND);
    ASSERT_TRUE(settle_until([&] { return ui_state().app_settings.steam_synced_at == SECOND; }));
    EXPECT_EQ(extras, 2u);
    EXPECT_EQ(art_runs.size(), 1u);
    EXPECT_TRUE(std::ranges::none_of(statuses, [](const std::string& text) { return text.starts_with("Added"); }))
        << statuses.front();
    ASSERT_TRUE(ui::wait_for_jobs(std::chrono::seconds(10)));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(steam().requests().size(), asked);
    EXPECT_EQ(logs.count("achievements"), 0u);
}

// A sync that ends while a check or an import is under way starts no run beside it: its games are
// owed a run with pictures, which the next chance starts (here the check's end with the page idle).
TEST_F(SteamConnectTest, ASyncThatEndsDuringACheckOwesItsGamesARunWithPictures) {
    ui_state().app_settings.steam_profile = PROFILE;  // and no key stored: the two games on disk
    ASSERT_NO_FATAL_FAILURE(hold_art_runs_and_record_statuses());
    for (const ui::SteamPanelState& busy : {ui::SteamPanelState{ui::steam_panel::Checking{}},
                                           ui::SteamPanelState{ui::steam_panel::Importing{}}}) {
        SCOPED_TRACE(busy.index());
        art_runs.clear();
        ui_state().art_run_owed = false;
        storage::open_library_db(ui_state().library_path()).value().execute_batch("DELETE FROM launch_targets; DELETE FROM games").value();
        ui_state().steam_panel = busy;
        const std::int64_t now = 1'800'000'000 + static_cast<std::int64_t>(busy.index());
        start_quiet_steam_sync(ui_state(), now);
        ASSERT_TRUE(settle_until([&] { return ui_state().app_settings.steam_synced_at == now; }));
        EXPECT_TRUE(art_runs.empty()) << "a run started beside the check or the import";
        EXPECT_TRUE(ui_state().art_run_owed);

        ui_state().steam_panel = ui::steam_panel::Idle{};
        start_owed_art_run(ui_state());
        EXPECT_EQ(art_runs.size(), 1u);
        EXPECT_FALSE(ui_state().art_run_owed);
        ui_state().steam_panel = ui::steam_panel::Idle{};
    }
}

// Velto started as a person starts it, on a library whose settings name a Steam profile, with the
// Web API key in the credential store and the quiet sync switched on.
class QuietSyncStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        use_loopback_steam(steam_dir.path());
        platform::install_default_credential_store(keys);
        ASSERT_TRUE(platform::keychain_set(platform::KeychainEntry::SteamWebApiKey, KEY));
        // The art run that new games start is held: its own tests run it.
        set_art_thread_starter([this](std::function<void()> body) -> std::expected<void, std::string> {
            art_runs.push_back(std::move(body));
            return {};
        });
        ASSERT_NO_FATAL_FAILURE(store_settings({{"steam_profile", PROFILE}}));
    }
    void TearDown() override {
        if (started) stop();
        set_art_thread_starter({});
        set_wishlist(std::nullopt);
        platform::install_default_credential_store(nullptr);
        unsetenv("VELTO_STEAM_ROOT");
    }

    std::filesystem::path library() const { return data.path() / storage::LIBRARY_FILE_NAME; }
    void store_settings(const std::vector<std::pair<std::string, std::string>>& pairs) {
        auto conn = storage::open_library_db(library());
        ASSERT_TRUE(conn) << conn.error().message;
        for (const auto& [key, value] : pairs) ASSERT_TRUE(storage::put_setting(*conn, key, value));
    }
    std::optional<std::string> stored(std::string_view key) {
        auto conn = storage::open_library_read_only(library());
        EXPECT_TRUE(conn);
        if (!conn) return std::nullopt;
        auto value = storage::get_setting(*conn, key);
        EXPECT_TRUE(value);
        return value ? *value : std::nullopt;
    }

    void start() {
        auto app = app::start_app({.data_dir = data.path()});
        ASSERT_TRUE(app) << app.error();
        started = std::move(*app);
        // Before the first event is handled, so no continuation's text is missed.
        scope.emplace();
        ui::MainWindowState& props = started->window->state();
        record_texts(*scope, props, &ui::MainWindowState::steam_status_text_changed, &ui::MainWindowState::steam_status_text, statuses);
        record_texts(*scope, props, &ui::MainWindowState::status_message_changed, &ui::MainWindowState::status_message, notices);
        started->window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&started->window->quick_window()));
    }
    /// Waits for the jobs (a sync and its extras among them) and hands their results to this run, so
    /// none reaches the next one; then takes the run down, which writes the queued settings.
    void stop() {
        do {
            ASSERT_TRUE(ui::wait_for_jobs(std::chrono::seconds(20)));
            QCoreApplication::sendPostedEvents();
        } while (ui::running_jobs() > 0);
        scope.reset();
        app::stop_app(*started);
        started.reset();
    }
    ui::UiState& ui() { return started->state->state; }

    velto::testing::EnvGuard keychain_on{"VELTO_NO_KEYCHAIN", nullptr};
    velto::testing::EnvGuard sync_on{"VELTO_NO_SYNC", nullptr};
    std::shared_ptr<platform::MemoryCredentialStore> keys = std::make_shared<platform::MemoryCredentialStore>();
    LogLines logs;
    velto::testing::TempDir steam_dir;
    velto::testing::TempDir data;
    std::vector<std::function<void()>> art_runs;
    std::optional<app::StartedApp> started;
    std::optional<QObject> scope;
    std::vector<std::string> statuses;
    std::vector<std::string> notices;
};

TEST_F(QuietSyncStartTest, ADueSyncImportsAndRecordsItsTimeAndTheNextStartLeavesSteamAlone) {
    // Last synced seven hours ago; sale pop-ups on, with a notify-send on PATH.
    const std::int64_t before = steam::unix_now();
    ASSERT_NO_FATAL_FAILURE(store_settings({{"steam_synced_at", std::to_string(before - 7 * 3600)}, {"sale_popups", "true"}}));
    velto::testing::TempDir bin;
    write_notifier(bin.path(), data.path() / "notified");
    const std::string path = bin.path().string() + ":" + std::getenv("PATH");
    velto::testing::EnvGuard on_path("PATH", path.c_str());
    set_wishlist(std::vector<Wished>{{40, "On Sale", 40}});

    ASSERT_NO_FATAL_FAILURE(start());
    // The extras come last: the sync, then the wishlist, then the achievements of the one played game.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs.count("achievements read count=1") == 1; }, 20000));
    EXPECT_EQ(logs.count("quiet Steam update finished added=3"), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui().game_count == 3; }, 20000)) << ui().game_count;
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Added 3 new games from Steam.");
    EXPECT_EQ(art_runs.size(), 1u);
    EXPECT_EQ(notices, std::vector<std::string>{"On Sale is on sale: 40% off."});
    EXPECT_EQ(velto::testing::read_file(data.path() / "notified"), "--app-name=Velto\nVelto\nOn Sale is on sale: 40% off.\n");
    ASSERT_NO_FATAL_FAILURE(stop());
    const std::optional<std::string> synced = stored("steam_synced_at");
    ASSERT_TRUE(synced);
    const std::int64_t synced_at = storage::parse_setting_i64(*synced).value_or(0);
    EXPECT_GE(synced_at, before);
    EXPECT_LE(synced_at, steam::unix_now());

    // Started again within six hours: Steam is asked nothing.
    const std::size_t asked = steam().requests().size();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(stop());
    EXPECT_EQ(steam().requests().size(), asked);
    EXPECT_EQ(logs.count("quiet Steam update"), 1u);
    EXPECT_EQ(stored("steam_synced_at"), synced);
}

TEST_F(QuietSyncStartTest, VeltoNoSyncSetEvenEmptyLeavesSteamAlone) {
    velto::testing::EnvGuard sync_off("VELTO_NO_SYNC", "");
    const std::size_t asked = steam().requests().size();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(stop());
    EXPECT_EQ(steam().requests().size(), asked);
    EXPECT_EQ(stored("steam_synced_at"), std::nullopt);
}

}  // namespace
}  // namespace velto::screens
