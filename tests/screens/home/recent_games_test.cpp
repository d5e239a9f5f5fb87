// The home row's games on a real library file: the ten newest of the current person's visible games,
// their thumbnails by art style, the focus carried over, a superseded answer dropped, and the job
// filling the window.
#include "../screen_fixture.hpp"

#include "screens/home/recent_games.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "ui/ui_proxy.hpp"

#include <QTest>

#include <fmt/format.h>

#include <vector>

namespace velto::screens::testing {
namespace {

using storage::GameRow;

// Games 1 to 12 on one platform. Games 1 to 11 were played, at 1000 + id except that games 4 and 5
// share 1005; game 12 never was. Game 9 is hidden for the second person. Every game has a cover
// thumbnail and a banner thumbnail; the files of game 7's cover and of game 3's banner are missing.
class RecentGamesTest : public ScreenTest {
protected:
    // The rows are collected into one SQL batch while the thumbnail files are written beside the
    // library. GoogleTest skips the test body when an assertion fails directly in SetUp, so no
    // test runs on a library that could not be opened or filled.
    void SetUp() override {
        ScreenTest::SetUp();
        auto conn = storage::open_library_db(library());
        ASSERT_TRUE(conn.has_value()) << conn.error().message;
        std::string sql = "INSERT INTO platforms (id, name) VALUES (1, 'PC');"
                          "INSERT INTO profiles (id, name) VALUES (2, 'Sam');";
        for (int id = 1; id <= 12; ++id) {
            // Gives game 3 the time 1003, games 4 and 5 both 1005, and game 12 a 0, which stands
            // for never played.
            const int last = id == 12 ? 0 : (id == 4 ? 1005 : 1000 + id);
            sql += fmt::format("INSERT INTO games (id, title, sort_title, platform_id, last_played) "
                               "VALUES ({0}, 'Game {0}', 'game {0}', 1, {1});",
                               id, last);
            sql += fmt::format("INSERT INTO media_assets (game_id, kind, path, thumb_path) VALUES "
                               "({0}, 'cover', 'media/{0}/cover.jpg', 'thumbs/{0}-cover.jpg'),"
                               "({0}, 'banner', 'media/{0}/banner.jpg', 'thumbs/{0}-banner.jpg');",
                               id);
            // The media row above is inserted even where the file is left out, so the library
            // names a thumbnail that is not on disk. Covers are 40 pixels wide and banners 92,
            // which lets a test tell from the width alone which kind was loaded.
            if (id != 7) write_thumb(fmt::format("thumbs/{}-cover.jpg", id), {40, 60});
            if (id != 3) write_thumb(fmt::format("thumbs/{}-banner.jpg", id), {92, 43});
        }
        sql += "INSERT INTO profile_game (profile_id, game_id, hidden) VALUES (2, 9, 1);";
        auto done = conn->execute_batch(sql);
        ASSERT_TRUE(done.has_value()) << done.error().message;
    }

    // The thumbnail paths stored in the library are relative to the directory that holds it, which
    // is why the tests pass both this path and dir.path().
    std::filesystem::path library() const { return dir.path() / storage::LIBRARY_FILE_NAME; }

    // The folder is created first because saving a QImage does not create missing directories. The
    // fill matters too: a new QImage has uninitialised pixels.
    void write_thumb(const std::string& relative, QSize size) {
        const auto file = dir.path() / relative;
        std::filesystem::create_directories(file.parent_path());
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "JPEG"));
    }

    // The current person is a setting in the library, not an argument of read_recent_games, so the
    // change takes effect with the next read. INSERT OR REPLACE works whether or not the setting
    // already has a row.
    void switch_person(int id) {
        auto conn = storage::open_library_db(library());
        ASSERT_TRUE(conn.has_value());
        ASSERT_TRUE(conn->execute_batch(fmt::format("INSERT OR REPLACE INTO settings (key, value) VALUES ('profile', '{}')", id))
                        .has_value());
    }

    // Keeps the order of the rows, so one comparison checks both which games were chosen and how
    // they are sorted.
    static std::vector<std::int64_t> ids(const std::vector<GameRow>& rows) {
        std::vector<std::int64_t> out;
        for (const GameRow& row : rows) out.push_back(row.id);
        return out;
    }

    // Makes a row in memory, with no library behind it; the title follows the same pattern as the
    // titles SetUp inserts.
    static GameRow row(std::int64_t id) {
        GameRow r;
        r.id = id;
        r.title = fmt::format("Game {}", id);
        return r;
    }

    velto::testing::TempDir dir;
};

TEST_F(RecentGamesTest, TenNewestVisibleGamesOfTheCurrentPerson) {
    auto read = read_recent_games(library(), dir.path(), 0);
    ASSERT_TRUE(read.has_value()) << read.error();
    // Eleven played, ten shown; 5 before 4 on their shared time; 12 was never played.
    EXPECT_EQ(ids(read->rows), (std::vector<std::int64_t>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    // There is one entry per row even though game 7's cover file is missing: its entry is empty,
    // not left out, so an index means the same game in both lists.
    ASSERT_EQ(read->pictures.size(), 10u);

    switch_person(2);
    read = read_recent_games(library(), dir.path(), 0);
    ASSERT_TRUE(read.has_value()) << read.error();
    // Hiding game 9 lets game 1 move up, so there are still ten. Hidden games must be filtered out
    // before the limit of ten is applied; the other way round only nine would be left.
    EXPECT_EQ(ids(read->rows), (std::vector<std::int64_t>{11, 10, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(RecentGamesTest, ThumbnailsFollowTheArtStyle) {
    const struct {
        std::uint8_t style;
        int width;
        std::int64_t missing;  ///< the game whose thumbnail file is gone
    } cases[] = {{0, 40, 7}, {1, 92, 3}, {5, 40, 7}};
    // Style 1 reads banners and style 0 covers. Style 5 is expected to behave like style 0, down
    // to the same missing file.
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("style {}", c.style));
        auto read = read_recent_games(library(), dir.path(), c.style);
        ASSERT_TRUE(read.has_value()) << read.error();
        for (std::size_t k = 0; k < read->rows.size(); ++k) {
            SCOPED_TRACE(read->rows[k].id);
            if (read->rows[k].id == c.missing) {
                EXPECT_FALSE(read->pictures[k].has_value());
            } else {
                // Stops here on an empty entry, since the next line dereferences it.
                ASSERT_TRUE(read->pictures[k].has_value());
                EXPECT_EQ(read->pictures[k]->width, static_cast<std::uint32_t>(c.width));
            }
        }
    }
}

// A path with no library must give an error, not an empty list, which would look the same as a
// person who has played nothing.
TEST_F(RecentGamesTest, AMissingLibraryIsAnError) {
    EXPECT_FALSE(read_recent_games(dir.path() / "elsewhere.db", dir.path(), 0).has_value());
}

// The focus is an index, so the game under it is looked up by id in the new rows. If it is found,
// its new index is the answer; otherwise the old index is kept, limited to the last new row. With
// focus 7, two old rows and three new ones, no game is found and 7 becomes 2.
TEST_F(RecentGamesTest, CarryHomeFocusFollowsTheGameElseKeepsItsPlace) {
    const auto rows = [](std::initializer_list<std::int64_t> list) {
        std::vector<GameRow> out;
        for (std::int64_t id : list) out.push_back(row(id));
        return out;
    };
    const struct {
        const char* name;
        std::optional<std::uint64_t> focus;
        std::vector<GameRow> old_rows, new_rows;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"nothing focused", std::nullopt, rows({1, 2}), rows({1, 2}), std::nullopt},
        {"the game played again moves to the front", 2, rows({1, 2, 3}), rows({3, 1, 2}), 0},
        {"the game moved back", 0, rows({1, 2, 3}), rows({2, 3, 1}), 2},
        {"the game went: same place", 1, rows({1, 2, 3}), rows({1, 3}), 1},
        {"the last game went: the new last", 2, rows({1, 2, 3}), rows({1, 2}), 1},
        {"a focus past the old list is clamped", 7, rows({1, 2}), rows({4, 5, 6}), 2},
        {"an empty list drops the focus", 0, rows({1}), rows({}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(carry_home_focus(c.focus, c.old_rows, c.new_rows), c.expected);
    }
}

TEST_F(RecentGamesTest, AnOlderAnswerArrivingLastIsDropped) {
    ui::UiState& s = ui_state();
    s.play_mode = true;
    s.data_dir = dir.path();
    state().set_play_mode(true);
    // Two reads in flight: the first began before a profile switch, the second after it.
    const std::uint64_t first = ++s.recent_generation;
    // The state's counter now equals second, so first is out of date before either answer arrives.
    const std::uint64_t second = ++s.recent_generation;
    RecentGames newer;
    newer.rows = {row(3), row(2)};
    // One empty picture per row keeps the two lists the same length.
    newer.pictures.resize(2);
    RecentGames older;
    older.rows = {row(9), row(8), row(7)};
    older.pictures.resize(3);

    // The newer answer comes first and is taken. The older one carries a number that no longer
    // matches the counter, so its three rows must not replace the two already shown.
    recent_games_loaded(s, second, newer);
    recent_games_loaded(s, first, older);
    // The state and the window's model are checked separately, because a late answer could reach
    // either of them.
    EXPECT_EQ(ids(s.recent_games), (std::vector<std::int64_t>{3, 2}));
    ASSERT_EQ(state().recent_games()->count(), 2);
    EXPECT_EQ(state().recent_games()->rows()[0].title, QStringLiteral("Game 3"));
    EXPECT_TRUE(state().home_rows_visible());
}

TEST_F(RecentGamesTest, TheJobFillsTheHomeRow) {
    ui::UiState& s = ui_state();
    s.play_mode = true;
    s.data_dir = dir.path();
    s.app_settings.grid_art = 1;
    state().set_play_mode(true);
    s.home_focus = true;
    s.home_focus_index = 0;
    s.recent_games = {row(2), row(11)};  // card 0 showed game 2, which is now ninth

    // The proxy is installed before the job starts, so that the answer has a way back to the UI.
    // qWaitFor keeps the event loop running meanwhile; a blocking wait would keep queued events
    // from being handled.
    ui::install_ui_proxy();
    load_recent_games(s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().recent_games()->count() == 10; }));
    const auto& tiles = state().recent_games()->rows();
    EXPECT_EQ(tiles[0].title, QStringLiteral("Game 11"));
    // The tiles run 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, so index 8 is game 3, index 7 is game 4 and
    // index 9 is game 2. Game 4 having its cover shows that a missing file affects only its own
    // tile.
    EXPECT_EQ(tiles[9].index, 9);
    EXPECT_EQ(tiles[0].cover.width(), 92) << "banner thumbnails for the banner style";
    EXPECT_FALSE(tiles[8].has_cover) << "game 3's banner file is missing";
    EXPECT_TRUE(tiles[7].has_cover);
    EXPECT_EQ(state().home_row_focus(), 9) << "the focus followed game 2";
    EXPECT_TRUE(state().home_rows_visible());
}

}  // namespace
}  // namespace velto::screens::testing
