// Velto closed while the Steam page's import writes: the games it wrote keep the art run pending, no
// chunk begins after the close, and the next start fetches their store information. The import is
// run as a person runs it, in a process of this binary's own (the program closes once per process):
// Settings > Steam, "Check my Steam games", then the import, against a Steam folder of app
// manifests; the next start is Velto's own program against a loopback store.
#include "app/startup.hpp"
#include "screens/screen_entries.hpp"
#include "steam_files.hpp"
#include "storage/library.hpp"
#include "storage/settings.hpp"
#include "support/http_test_server.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "ui/ui_state.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

Q_IMPORT_QML_PLUGIN(VeltoPlugin)

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestRequest;
using testing::HttpTestResponse;
using testing::TempDir;

constexpr std::uint32_t FIRST_APP = 10'000;
constexpr int APPS = 20'000;
constexpr const char* CHILD_FLAG = "--close-during-import";

std::int64_t count(const std::filesystem::path& file, const std::string& sql) {
    auto conn = storage::open_library_read_only(file);
    if (!conn) return -1;
    return conn->query_value<std::int64_t>(sql).value_or(std::nullopt).value_or(-1);
}

// Waits, with the event loop running, until `done` holds; bounded so a start that hangs fails.
template <class Done>
bool wait_until(Done done, int tries = 6000) {
    for (int i = 0; i < tries && !done(); ++i) QTest::qWait(5);
    return done();
}

// The child: Velto on `data`; the person opens Settings > Steam, checks, imports, and closes the
// window as soon as the first games are written. Exit code 0 once the close is over.
int close_during_import(const std::filesystem::path& data) {
    auto made = start_app({.data_dir = data});
    if (!made) return 10;
    StartedApp started = std::move(*made);
    ui::UiState& s = started.state->state;
    QQuickWindow& window = started.window->quick_window();
    started.window->show();
    window.resize(1280, 720);
    if (!QTest::qWaitForWindowExposed(&window)) return 11;
    screens::open_settings_at(s, "Steam");
    const auto press_check_button = [&] {
        QQuickItem* button = started.window->find_item("steamCheckButton");
        if (button == nullptr || !button->isVisible()) return false;
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        return true;
    };
    if (!wait_until([&] { return started.window->find_item("steamCheckButton") != nullptr; })) return 12;
    QTest::qWait(300);  // the page has slid in
    if (!press_check_button()) return 13;
    if (!wait_until([&] { return std::holds_alternative<ui::steam_panel::Checked>(s.steam_panel); })) return 14;
    if (!press_check_button()) return 15;
    if (!wait_until([&] { return std::holds_alternative<ui::steam_panel::Importing>(s.steam_panel); })) return 16;
    const auto file = data / storage::LIBRARY_FILE_NAME;
    if (!wait_until([&] { return count(file, "SELECT count(*) FROM games") > 0; }, 20000)) return 17;

    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    close_app(started);
    return 0;
}

// A library with only the choices the next start reads: covers wanted, none found.
void make_library(const std::filesystem::path& file) {
    auto conn = storage::open_library_db(file).value();
    storage::put_setting(conn, "steam_art", "cover").value();
}

// The store: every app asked for has a short description; tag and category lists are empty;
// pictures are not there.
HttpTestResponse store_answer(const HttpTestRequest& request) {
    {
        const std::string path = request.path();
        const auto json = [](std::string body) {
            return HttpTestResponse{.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
        };
        if (path == "/IStoreService/GetTagList/v1/") return json(R"({"response":{"tags":[]}})");
        if (path == "/IStoreBrowseService/GetStoreCategories/v1/") return json(R"({"response":{"categories":[]}})");
        if (path != "/IStoreBrowseService/GetItems/v1/") return HttpTestResponse::text(404, "");
        const std::string target = request.target;
        const auto at = target.find("input_json=");
        nlohmann::json items = nlohmann::json::array();
        if (at != std::string::npos) {
            QByteArray encoded = QByteArray::fromStdString(target.substr(at + 11));
            const auto input = nlohmann::json::parse(QByteArray::fromPercentEncoding(encoded).toStdString(), nullptr, false);
            if (input.is_object() && input.contains("ids"))
                for (const auto& id : input["ids"]) {
                    const std::uint32_t app = id.value("appid", 0U);
                    items.push_back({{"appid", app}, {"success", 1}, {"basic_info", {{"short_description", fmt::format("About {}", app)}}}});
                }
        }
        return json(nlohmann::json{{"response", {{"store_items", items}}}}.dump());
    }
}

TEST(SteamImportClose, TheGamesAnImportWroteBeforeACloseAreFetchedAtTheNextStart) {
    TempDir home;
    const auto data = home / "Library";
    const auto file = data / storage::LIBRARY_FILE_NAME;
    std::filesystem::create_directories(data);
    make_library(file);
    for (int n = 0; n < APPS; ++n)
        bench::write_manifest(home / "steam", FIRST_APP + static_cast<std::uint32_t>(n), fmt::format("Game {:05}", n));
    testing::HttpTestServer server(store_answer);
    const std::map<std::string, std::string> environment = {
        {"QT_QPA_PLATFORM", "offscreen"}, {"QT_QUICK_BACKEND", "software"}, {"SDL_AUDIODRIVER", "dummy"},
        {"VELTO_NO_SYNC", "1"}, {"VELTO_NO_KEYCHAIN", "1"}, {"VELTO_NO_SOUND", "1"}, {"VELTO_NO_TRAILERS", "1"},
        {"HOME", home.path().string()}, {"XDG_DATA_HOME", (home / "share").string()},
        {"XDG_CONFIG_HOME", (home / "config").string()}, {"VELTO_STEAM_ROOT", (home / "steam").string()},
        {"VELTO_STEAM_API_BASE", server.url()}, {"VELTO_STEAM_PICTURE_BASE", server.url("/pictures")},
        {"VELTO_STEAMGRIDDB_BASE", server.url("/grid")}};

    const auto closed = testing::run_process(std::filesystem::read_symlink("/proc/self/exe").string(),
                                             {CHILD_FLAG, data.string()}, environment);
    ASSERT_EQ(closed.exit_code, 0) << closed.err;
    const std::int64_t written = count(file, "SELECT count(*) FROM games");
    ASSERT_GT(written, 0) << closed.err;
    EXPECT_LT(written, APPS) << "the import went on writing after the close began";
    EXPECT_EQ(count(file, "SELECT count(*) FROM games WHERE info_fetched_at IS NULL"), written)
        << "the import's end was seen before the close";
    {
        auto conn = storage::open_library_read_only(file).value();
        EXPECT_EQ(storage::get_setting(conn, "steam_art_pending").value(), "true") << written << " games written";
    }

    // The next start: Velto's own program takes the run up and fetches what the import wrote.
    testing::RunningProcess velto(VELTO_BINARY, {"--data-dir", data.string()}, environment, home / "next.txt");
    const std::string described = "SELECT count(*) FROM games WHERE summary = 'About ' || "
                                  "(SELECT source_key FROM launch_targets WHERE game_id = games.id)";
    // Bounded: the store answers at once; the limit only ends a start that never fetches.
    for (int i = 0; i < 6000 && count(file, described) < written; ++i) std::this_thread::sleep_for(10ms);
    const int status = velto.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status)) << velto.err();
    EXPECT_EQ(count(file, described), written) << velto.err();
    EXPECT_EQ(count(file, "SELECT count(*) FROM games"), written);
}

}  // namespace
}  // namespace velto::app

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], velto::app::CHILD_FLAG) == 0) return velto::app::close_during_import(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
