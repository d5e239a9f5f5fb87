// The Manage editor while the game's record changes under it, on a real library file with two
// people: a switch to the other person, a change from the game menu and a store-information run
// against a loopback store each fill the form afresh, what was typed stays, and a save writes only
// what was changed, for the person it was typed for. A binary of its own: the program reads the
// store's address once per process, so one store serves every run of the test.
#include "../screen_fixture.hpp"

#include "screens/art/art_thread.hpp"
#include "screens/editor/editor.hpp"
#include "screens/menus/organize_jobs.hpp"
#include "screens/menus/profiles.hpp"
#include "storage/library.hpp"
#include "storage/profiles.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"
#include "logging/logging.hpp"
#include "ui/jobs.hpp"

#include <QElapsedTimer>
#include <QThread>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace velto::screens {
namespace {

using Change = storage::ProfileGameChange;
using Json = nlohmann::json;
using velto::testing::HttpTestResponse;

constexpr std::int64_t ME = 1;
constexpr std::int64_t SAM = 2;
constexpr std::int64_t GAME = 1;

HttpTestResponse json(std::string body) {
    HttpTestResponse response = HttpTestResponse::text(200, std::move(body));
    response.headers = {{"Content-Type", "application/json"}};
    return response;
}

// Every column the editor shows, of the game and of one person.
struct Stored {
    std::string title{};
    std::optional<std::int64_t> year{};
    std::optional<std::string> developer{}, publisher{}, series{}, tags{}, description{};
    bool favorite = false;
    std::optional<std::string> status{};
    std::optional<std::int64_t> stars{};
    std::optional<std::string> notes{};
    std::optional<double> hours{};
    bool info_fetched = false;
    bool operator==(const Stored&) const = default;
};

void PrintTo(const Stored& s, std::ostream* out) {
    const auto text = [](const auto& v) { return v ? fmt::format("{}", *v) : std::string("NULL"); };
    *out << fmt::format("{{{} | {} | {} | {} | {} | {} | {} | fav {} | {} | {} | {} | {} | fetched {}}}", s.title,
                        text(s.year), text(s.developer), text(s.publisher), text(s.series), text(s.tags),
                        text(s.description), s.favorite, text(s.status), text(s.stars), text(s.notes), text(s.hours),
                        s.info_fetched);
}

class EditorRecordTest : public testing::ScreenTest {
protected:
    static void SetUpTestSuite() {
        if (store) return;
        store = new velto::testing::HttpTestServer();
        store->route("/IStoreService/GetTagList/v1/", json(R"({"response":{"tags":[{"tagid":1,"name":"Indie"}]}})"));
        store->route("/IStoreBrowseService/GetStoreCategories/v1/",
                    json(R"({"response":{"categories":[{"categoryid":2,"display_name":"Co-op"}]}})"));
        const Json item = {{"appid", 1001},
                           {"success", 1},
                           {"type", 0},
                           {"basic_info",
                            {{"developers", {{{"name", "Tidewater"}}}},
                             {"publishers", {{{"name", "Gull Press"}}}},
                             {"short_description", "Boats."}}},
                           {"full_description_bbcode", "A harbour of boats."},
                           {"release", {{"steam_release_date", 946684800}}}};
        store->route("/IStoreBrowseService/GetItems/v1/",
                     json(Json{{"response", {{"store_items", Json::array({item})}}}}.dump()));
        ASSERT_EQ(::setenv("VELTO_STEAM_API_BASE", store->url().c_str(), 1), 0);
    }
    void SetUp() override {
        ScreenTest::SetUp();

        const auto path = dir.path() / storage::LIBRARY_FILE_NAME;
        {
            auto conn = storage::open_library_db(path);
            ASSERT_TRUE(conn) << conn.error().message;
            ASSERT_TRUE(storage::add_profile(*conn, "Sam"));
            ASSERT_TRUE(conn->execute_batch(
                "INSERT INTO platforms (id, name) VALUES (1, 'PC');"
                "INSERT INTO sources (id, name) VALUES (1, 'Steam');"
                "INSERT INTO games (id, title, sort_title, platform_id) VALUES"
                "  (1, 'Vortex Harbor', 'vortex harbor', 1), (2, 'Wren', 'wren', 1), (3, 'Yarrow', 'yarrow', 1);"
                "INSERT INTO launch_targets (game_id, source_id, source_key) VALUES (1, 1, '1001');"
                "UPDATE games SET info_fetched_at = 1 WHERE id <> 1;"
                "INSERT INTO profile_game (profile_id, game_id, status, stars, notes) VALUES"
                "  (1, 1, 'playing', 4, 'Mine'), (2, 1, NULL, 2, 'Sam''s');"));
        }
        start_database_on(path);
        ui::UiState& s = ui_state();
        s.details_arrived = &editor_details_arrived;
        s.details_failed = &editor_details_failed;
        show_games(3, 1);
    }
    void TearDown() override {
        settle_until([] { return ui::running_jobs() == 0; });
        ScreenTest::TearDown();
    }

    static bool settle_until(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 20000) return false;
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return true;
    }
    bool quiet() { return ui::running_jobs() == 0 && editor_state(ui_state()).saves.empty(); }
    // Picks a game by its id in the list the table shows now.
    void pick(std::int64_t id) {
        const auto index = ui::grid_model::grid_model_index_of(*ui_state().grid_model, id);
        ASSERT_TRUE(index);
        state().grid_item_clicked(static_cast<int>(*index));
    }
    Stored stored(std::int64_t profile) {
        auto conn = storage::open_library_read_only(dir.path() / storage::LIBRARY_FILE_NAME);
        EXPECT_TRUE(conn);
        auto stmt = conn->prepare(
            "SELECT g.title, g.release_year, g.developer, g.publisher, g.series, g.tags, g.description,"
            " COALESCE(pg.favorite, 0), pg.status, pg.stars, pg.notes, pg.hours_to_beat, g.info_fetched_at IS NOT NULL"
            " FROM games g LEFT JOIN profile_game pg ON pg.game_id = g.id AND pg.profile_id = ?1 WHERE g.id = ?2");
        EXPECT_TRUE(stmt && stmt->bind_all(profile, GAME) && stmt->step().value_or(false));
        Stored s;
        EXPECT_TRUE(storage::read_columns(*stmt, s.title, s.year, s.developer, s.publisher, s.series, s.tags,
                                          s.description, s.favorite, s.status, s.stars, s.notes, s.hours,
                                          s.info_fetched));
        return s;
    }

    // While the disk is "full", every write of my own fields (profile 1) fails as SQLite fails on a
    // full disk; Sam's and the game's writes go through.
    void fill_disk(bool full) {
        auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
        ASSERT_TRUE(conn);
        ASSERT_TRUE(conn->execute_batch("CREATE TABLE IF NOT EXISTS disk_full (n INTEGER);"
                                        "CREATE TRIGGER IF NOT EXISTS full_update BEFORE UPDATE ON profile_game"
                                        " WHEN NEW.profile_id = 1 AND EXISTS (SELECT 1 FROM disk_full)"
                                        " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"
                                        "DELETE FROM disk_full"));
        if (full) {
            ASSERT_TRUE(conn->execute_batch("INSERT INTO disk_full VALUES (1)"));
        }
    }

    static inline velto::testing::HttpTestServer* store = nullptr;  // lives as long as the process
    velto::testing::TempDir dir;
};

// The leaving person's save runs while the switch writes: it must wait for the switch's write
// rather than fail, or the note typed before the switch is lost.
TEST_F(EditorRecordTest, AnotherPersonAGameMenuChangeAndAnInformationRunUnderAnOpenEditor) {
    pick(GAME);
    ASSERT_TRUE(settle_until([&] { return editor_state(ui_state()).form_game == GAME; }));
    EXPECT_EQ(state().editor_notes_text(), QStringLiteral("Mine"));
    EXPECT_EQ(state().editor_stars_index(), 4);

    // I type a note and hand the couch to Sam: my note is saved for me, and the form shows Sam's
    // own fields.
    state().set_editor_notes_text(QStringLiteral("Mine, typed"));
    start_switch_profile_job(ui_state(), SAM);
    ASSERT_TRUE(settle_until([&] { return quiet() && editor_state(ui_state()).stored_profile == SAM; }));
    EXPECT_EQ(state().editor_notes_text(), QStringLiteral("Sam's"));
    EXPECT_EQ(state().editor_stars_index(), 2);
    EXPECT_EQ(state().editor_status_index(), 0);

    // Sam corrects the year and moves on: only the year is written.
    state().set_editor_year_text(QStringLiteral("1999"));
    pick(2);
    ASSERT_TRUE(settle_until([&] { return quiet() && editor_state(ui_state()).form_game == 2; }));
    pick(GAME);
    ASSERT_TRUE(settle_until([&] { return editor_state(ui_state()).form_game == GAME; }));
    EXPECT_EQ(state().editor_year_text(), QStringLiteral("1999"));

    // Sam types a note; meanwhile the game menu marks the game a favourite and beaten.
    state().set_editor_notes_text(QStringLiteral("Sam's, typed"));
    write_menu_game_flag(ui_state(), GAME, {Change::Favorite{true}}, {Change::Favorite{false}});
    write_menu_game_flag(ui_state(), GAME, {Change::Status{"beaten"}}, {Change::Status{std::nullopt}});
    ASSERT_TRUE(settle_until([&] { return quiet() && state().editor_favorite_checked() && state().editor_status_index() == 3; }));
    EXPECT_EQ(state().editor_notes_text(), QStringLiteral("Sam's, typed"));

    // The store-information run fills the empty facts; the form shows them, the typed note stays.
    start_art_thread(ui_state(), false);
    ASSERT_TRUE(settle_until([&] { return quiet() && state().editor_developer_text() == QStringLiteral("Tidewater"); }));
    EXPECT_EQ(state().editor_publisher_text(), QStringLiteral("Gull Press"));
    EXPECT_EQ(state().editor_description_text(), QStringLiteral("A harbour of boats."));
    EXPECT_EQ(state().editor_year_text(), QStringLiteral("1999"));  // Sam's year was not empty
    EXPECT_EQ(state().editor_notes_text(), QStringLiteral("Sam's, typed"));

    state().save_details();
    ASSERT_TRUE(settle_until([&] { return quiet(); }));
    EXPECT_EQ(state().editor_status(), QStringLiteral("Saved."));

    const Stored game{.title = "Vortex Harbor",
                      .year = 1999,
                      .developer = "Tidewater",
                      .publisher = "Gull Press",
                      .description = "A harbour of boats.",
                      .info_fetched = true};
    Stored mine = game;
    mine.status = "playing";
    mine.stars = 4;
    mine.notes = "Mine, typed";
    Stored sams = game;
    sams.favorite = true;
    sams.status = "beaten";
    sams.stars = 2;
    sams.notes = "Sam's, typed";
    EXPECT_EQ(stored(ME), mine);
    EXPECT_EQ(stored(SAM), sams);
}

// The disk fills up while I hand over: the save of my typed fields fails for a reason other than a
// busy library. Nothing I typed is dropped: Sam's form shows Sam's values, my fields are kept for
// me, come back when I am the one playing again, and are written at the next save once the disk
// has room; a title typed for everyone stays in the form as an unsaved edit.
TEST_F(EditorRecordTest, AFailedHandOverSaveKeepsTheLeavingPersonsFields) {
    fill_disk(true);
    const auto switch_to = [&](std::int64_t profile) {
        start_switch_profile_job(ui_state(), profile);
        return settle_until([&] { return quiet() && editor_state(ui_state()).stored_profile == profile; });
    };
    pick(GAME);
    ASSERT_TRUE(settle_until([&] { return editor_state(ui_state()).form_game == GAME; }));
    state().set_editor_notes_text(QStringLiteral("Mine, typed"));
    state().set_editor_stars_index(5);
    state().set_editor_title_text(QStringLiteral("Vortex Harbour"));

    ASSERT_TRUE(switch_to(SAM));
    EXPECT_TRUE(state().editor_status().startsWith(QStringLiteral("Couldn't save, and nothing was changed: "))) << state().editor_status().toStdString();
    EXPECT_EQ(state().editor_notes_text(), QStringLiteral("Sam's"));
    EXPECT_EQ(state().editor_stars_index(), 2);
    EXPECT_EQ(state().editor_title_text(), QStringLiteral("Vortex Harbour"));
    EXPECT_EQ(stored(ME).notes, "Mine");
    EXPECT_EQ(editor_state(ui_state()).unwritten.size(), 1U);

    // Back to me while the disk is still full: my typed fields are in the form again.
    ASSERT_TRUE(switch_to(ME));
    EXPECT_EQ(state().editor_notes_text(), QStringLiteral("Mine, typed"));
    EXPECT_EQ(state().editor_stars_index(), 5);
    EXPECT_TRUE(editor_state(ui_state()).unwritten.empty());

    // Over to Sam again, who fixes the year once the disk has room: that save writes mine as well.
    ASSERT_TRUE(switch_to(SAM));
    EXPECT_EQ(stored(ME).notes, "Mine");
    fill_disk(false);
    state().set_editor_year_text(QStringLiteral("1999"));
    state().save_details();
    ASSERT_TRUE(settle_until([&] { return quiet(); }));
    EXPECT_EQ(state().editor_status(), QStringLiteral("Saved."));
    EXPECT_TRUE(editor_state(ui_state()).unwritten.empty());

    const Stored game{.title = "Vortex Harbour", .year = 1999};
    Stored mine = game;
    mine.status = "playing";
    mine.stars = 5;
    mine.notes = "Mine, typed";
    Stored sams = game;
    sams.stars = 2;
    sams.notes = "Sam's";
    EXPECT_EQ(stored(ME), mine);
    EXPECT_EQ(stored(SAM), sams);
}

// Still full when Velto closes: the kept fields are tried once more, and what cannot be written is
// logged by field and reason; with room they are written.
TEST_F(EditorRecordTest, KeptFieldsAreWrittenOrLoggedAtClose) {
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room ? "the disk has room at close" : "the disk is still full at close");
        fill_disk(true);
        pick(GAME);
        ASSERT_TRUE(settle_until([&] { return editor_state(ui_state()).form_game == GAME; }));
        state().set_editor_notes_text(room ? QStringLiteral("Written at close") : QStringLiteral("Lost at close"));
        start_switch_profile_job(ui_state(), SAM);
        ASSERT_TRUE(settle_until([&] { return quiet() && editor_state(ui_state()).stored_profile == SAM; }));
        EXPECT_EQ(editor_state(ui_state()).unwritten.size(), 1U);
        if (room) fill_disk(false);

        auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(10);
        logging::target("velto::ui::editor").sinks().push_back(lines);
        save_editor_edits_before_exit(ui_state());
        std::erase(logging::target("velto::ui::editor").sinks(), lines);
        std::vector<std::string> logged;
        for (const auto& line : lines->last_raw()) logged.emplace_back(line.payload.data(), line.payload.size());
        EXPECT_EQ(stored(ME).notes, room ? "Written at close" : "Mine");
        const std::string lost = "not saved at exit: the Notes of game 1 for profile 1: database or disk is full";
        EXPECT_EQ(std::ranges::count(logged, lost), room ? 0 : 1) << fmt::format("{}", fmt::join(logged, "\n"));
        EXPECT_TRUE(editor_state(ui_state()).unwritten.empty());

        start_switch_profile_job(ui_state(), ME);
        ASSERT_TRUE(settle_until([&] { return quiet() && editor_state(ui_state()).stored_profile == ME; }));
    }
}

}  // namespace
}  // namespace velto::screens
