// The details screen against a real window, the fixture library and a real database thread:
// opening with placeholders, filling from the record, the action row and its focus, what each
// button does, and the screenshot viewer with its decode jobs.
#include "../screen_fixture.hpp"

#include "screens/details/details.hpp"
#include "screens/details/details_actions.hpp"
#include "screens/details/screenshots.hpp"
#include "screens/dispatcher.hpp"
#include "screens/library/library_view.hpp"
#include "screens/screen_entries.hpp"
#include "support/fixture_library.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"

#include <QTest>

#include <cstdlib>
#include <fstream>

namespace velto::screens {
namespace {

using input::Action;
using ui::OverlayKind;

constexpr std::int64_t ALPHA = 1;  // Steam 1001 installed with a folder, an Epic copy, two screenshots
constexpr std::int64_t RUINED = 15;  // no copy at all

std::vector<std::string> opened_links;
std::expected<void, std::string> record_link(std::string_view link) {
    opened_links.emplace_back(link);
    return {};
}

std::vector<std::string> labels(const ui::RowModel<ui::TextRow>* rows) {
    std::vector<std::string> texts;
    for (const ui::TextRow& row : rows->rows()) texts.push_back(row.text.toStdString());
    return texts;
}

void write_picture(const std::filesystem::path& path, QSize size) {
    std::filesystem::create_directories(path.parent_path());
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "JPG"));
}

class DetailsScreenTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(velto::testing::make_fixture_library(dir.path() / storage::LIBRARY_FILE_NAME));
        start_database_on(dir.path() / storage::LIBRARY_FILE_NAME);
        ui_state().play_mode = true;
        ui_state().open_link = &record_link;
        ui_state().details_arrived = [](ui::UiState& s, const backend::db_result::Details& d) { details_screen_arrived(s, d); };
        // No install-state refresh: one counts as running already.
        ui_state().install_refresh_running = true;
        opened_links.clear();
        show_games(velto::testing::fixture::GAMES);
    }
    void TearDown() override {
        EXPECT_TRUE(settle());
        ScreenTest::TearDown();
    }

    bool settle() { return QTest::qWaitFor([] { return ui::running_jobs() == 0; }, 5000) && (QTest::qWait(20), true); }

    // Opens the details of `game` (its index is game − 1) and waits for its record.
    void open(std::int64_t game) {
        open_game_details(ui_state(), static_cast<std::uint64_t>(game - 1));
        ASSERT_TRUE(QTest::qWaitFor([this] { return ui_state().details.seen; }, 5000));
    }
    void dispatch(Action action) { dispatch_input_action(ui_state(), action); }

    velto::testing::TempDir dir;
};

TEST_F(DetailsScreenTest, OpensWithPlaceholdersAndFillsFromTheRecord) {
    open_game_details(ui_state(), velto::testing::fixture::GAMES);  // past the result: nothing opens
    EXPECT_EQ(ui_state().overlay.tag, OverlayKind::None);
    EXPECT_FALSE(state().details_open());

    // The grid has no page cached, as for "Surprise me" in a large library.
    open_game_details(ui_state(), ALPHA - 1);
    EXPECT_EQ(ui_state().overlay, (OverlayKind{OverlayKind::Details, ALPHA}));
    EXPECT_TRUE(state().details_open());
    EXPECT_EQ(state().details_title(), QStringLiteral("Loading"));
    EXPECT_EQ(state().details_description(), QStringLiteral("Loading details"));
    EXPECT_EQ(labels(state().details_actions()), std::vector<std::string>{"Close"});
    dispatch(Action::Confirm);  // before the details arrive Confirm runs nothing
    EXPECT_TRUE(state().details_open());

    ASSERT_TRUE(QTest::qWaitFor([this] { return ui_state().details.seen; }, 5000));
    // The title, the year and the platform come from the record rather than reading "Loading".
    EXPECT_EQ(state().details_title(), QStringLiteral("Alpha Station"));
    EXPECT_EQ(state().details_subtitle(), QStringLiteral("PC · 2001"));
    EXPECT_EQ(state().details_install_lines(), QStringLiteral("Steam: owned, installed\nEpic: owned, not installed"));
    EXPECT_EQ(state().details_description(), QStringLiteral("A station at the edge of the map."));
    EXPECT_EQ(state().details_play_label(), QStringLiteral("Play"));
    EXPECT_TRUE(state().details_status().isEmpty());
    EXPECT_TRUE(state().details_facts().startsWith(QStringLiteral("Made by Northwind")));
    EXPECT_TRUE(state().details_facts().contains(QStringLiteral("Takes 11.2 GB on disk")));
    EXPECT_FALSE(state().details_platforms()->rows().isEmpty());
    EXPECT_EQ(labels(state().details_actions()),
              (std::vector<std::string>{"Play", "Screenshots", "Show files", "Change cover", "Uninstall", "Close"}));
    EXPECT_EQ(ui_state().details.uninstall_link, "steam://uninstall/1001");
    EXPECT_EQ(ui_state().details.steam_app, 1001u);
    EXPECT_EQ(ui_state().details.folder, std::filesystem::path("/games/steam/Alpha Station"));
    EXPECT_EQ(ui_state().details.screenshots,
              (std::vector<std::filesystem::path>{dir.path() / "media/steam/1001/shot-0.jpg",
                                                  dir.path() / "media/steam/1001/shot-2.jpg"}));

    // A game that cannot start says so, and its row holds only Close.
    close_overlay(ui_state());
    open(RUINED);
    EXPECT_EQ(state().details_status(), QStringLiteral("Velto doesn't know how to start this game yet."));
    EXPECT_EQ(labels(state().details_actions()), std::vector<std::string>{"Close"});
    dispatch(Action::Confirm);
    EXPECT_EQ(ui_state().overlay.tag, OverlayKind::None);
}

TEST_F(DetailsScreenTest, TheFocusMovesAlongTheRowAndSurvivesARefill) {
    open(ALPHA);
    dispatch(Action::Left);
    EXPECT_EQ(state().details_action_index(), 0);
    for (int i = 0; i < 8; ++i) dispatch(Action::Right);
    EXPECT_EQ(state().details_action_index(), 5);  // clamped to Close
    dispatch(Action::Left);
    dispatch(Action::Left);
    dispatch(Action::Left);
    EXPECT_EQ(state().details_action_index(), 2);  // Show files

    // Refills keep the focus on Show files while it is offered, and go to the first button once not.
    request_details_refill(ui_state(), ALPHA);
    ASSERT_TRUE(settle());
    QTest::qWait(100);
    EXPECT_EQ(state().details_action_index(), 2);
    backend::db_result::Details record;
    record.game_id = ALPHA;
    record.details.launch_targets = {{"Steam", "1001", "owned", "not_installed", {}, {}, {}}};
    fill_details_screen(ui_state(), record);
    EXPECT_EQ(labels(state().details_actions()), (std::vector<std::string>{"Install", "Change cover", "Close"}));
    EXPECT_EQ(state().details_action_index(), 0);

    dispatch(Action::Back);
    EXPECT_EQ(ui_state().overlay.tag, OverlayKind::None);
    EXPECT_FALSE(state().details_open());
    EXPECT_FALSE(ui_state().details.uninstall_link);
}

TEST_F(DetailsScreenTest, UninstallShowFilesAndChangeCover) {
    open(ALPHA);
    press_details_action(ui_state(), 4);
    EXPECT_EQ(opened_links, std::vector<std::string>{"steam://uninstall/1001"});
    EXPECT_EQ(state().details_status(), QStringLiteral("Steam will ask you to confirm before it removes anything."));

    // The folder is checked on the job that opens it; a missing one names the store that listed it.
    press_details_action(ui_state(), 2);
    EXPECT_EQ(state().details_status(), QStringLiteral("Steam will ask you to confirm before it removes anything."));
    ASSERT_TRUE(QTest::qWaitFor([this] { return state().details_status().contains(QStringLiteral("folder")); }, 5000));
    EXPECT_EQ(state().details_status(),
              QStringLiteral("Steam lists this game as installed, but its folder isn't there: /games/steam/Alpha Station"));
    // A folder that is there goes to the desktop's opener, and nothing is shown.
    const std::filesystem::path folder = dir.path() / "games" / "alpha";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(show_files_job(folder, "Steam"), std::nullopt);

    // Change cover opens the picker, looking; Back comes back to the same game's details.
    press_details_action(ui_state(), 9);  // past the end: Close…
    EXPECT_EQ(ui_state().overlay.tag, OverlayKind::None);
    open(ALPHA);
    press_details_action(ui_state(), 3);
    EXPECT_EQ(ui_state().overlay, (OverlayKind{OverlayKind::CoverPicker, ALPHA}));
    EXPECT_TRUE(state().cover_picker_open());
    EXPECT_EQ(state().cover_picker_status(), QStringLiteral("Looking for covers…"));
    EXPECT_EQ(ui_state().details.cover_picker.steam_app, 1001u);
    dispatch(Action::Back);
    EXPECT_EQ(ui_state().overlay, (OverlayKind{OverlayKind::Details, ALPHA}));
    EXPECT_FALSE(state().cover_picker_open());
}

// The grid's cache has ALPHA's row (as after a page load) but no decoded cover, as for "Surprise me"
// or for a game opened from Manage mode, which decodes no covers.
TEST_F(DetailsScreenTest, TheScreenAsksForTheCoverTheGridHasNotDecoded) {
    write_picture(dir.path() / "thumbs/1001-cover.jpg", {60, 90});
    auto conn = storage::open_library_read_only(dir.path() / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(conn);
    const std::int64_t first_page[] = {1, 2, 3, 4, 5, 6, 7, 8};
    auto rows = storage::load_game_rows(*conn, first_page, 0);
    ASSERT_TRUE(rows);
    ui::grid_model::grid_model_apply_page(*ui_state().grid_model, 0, std::move(*rows), {0, 1});

    open_game_details(ui_state(), ALPHA - 1);
    EXPECT_EQ(state().details_title(), QStringLiteral("Alpha Station"));
    EXPECT_TRUE(state().details_cover_image().isNull());
    ASSERT_TRUE(QTest::qWaitFor([this] { return ui_state().details.seen; }, 5000));
    EXPECT_EQ(state().details_cover_image().size(), QSize(60, 90));
    EXPECT_EQ(state().details_cover_image().pixelColor(30, 45).rgb() & 0xF0F0F0, QColor(Qt::darkCyan).rgb() & 0xF0F0F0);

    // A cover the grid has decoded shows at once and the record does not replace it.
    close_overlay(ui_state());
    QImage decoded(20, 30, QImage::Format_RGB32);
    decoded.fill(Qt::red);
    ui::grid_model::grid_model_apply_cover(*ui_state().grid_model, ALPHA, decoded, 20 * 30 * 3);
    open(ALPHA);
    EXPECT_EQ(state().details_cover_image().size(), QSize(20, 30));
}

// A record that cannot be read (here its screenshots' table is gone) ends the loading: the status line
// and the footer say why, and only Close is offered. A refill that fails keeps what the screen shows.
TEST_F(DetailsScreenTest, AFailedReadEndsTheLoadingAndSaysWhy) {
    ui_state().library_result_applied = &library_result_applied;
    ui_state().details_failed = &details_screen_failed;
    const QString failure = QStringLiteral("Could not read the library: no such table: screenshots");
    auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
    ASSERT_TRUE(conn);
    open(ALPHA);
    const QString description = state().details_description();
    ASSERT_TRUE(conn->execute_batch("ALTER TABLE screenshots RENAME TO screenshots_gone"));

    request_details_refill(ui_state(), ALPHA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().footer_text() == failure; }, 5000));
    EXPECT_EQ(state().details_description(), description);
    EXPECT_EQ(state().details_title(), QStringLiteral("Alpha Station"));
    EXPECT_TRUE(state().details_status().isEmpty());

    close_overlay(ui_state());
    for (const std::int64_t game : {ALPHA, RUINED}) {
        SCOPED_TRACE(game);
        open_game_details(ui_state(), static_cast<std::uint64_t>(game - 1));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !state().details_status().isEmpty(); }, 5000));
        EXPECT_EQ(state().details_status(), failure);
        EXPECT_EQ(state().footer_text(), failure);
        EXPECT_TRUE(state().details_description().isEmpty());
        // No row was cached, so there is no title to show in place of "Loading".
        EXPECT_TRUE(state().details_title().isEmpty());
        EXPECT_EQ(labels(state().details_actions()), std::vector<std::string>{"Close"});
        dispatch(Action::Confirm);
        EXPECT_EQ(ui_state().overlay.tag, OverlayKind::None);
    }
}

class ScreenshotViewerTest : public DetailsScreenTest {
protected:
    void SetUp() override {
        DetailsScreenTest::SetUp();
        write_picture(dir.path() / "media/steam/1001/shot-0.jpg", {64, 32});
        write_picture(dir.path() / "media/steam/1001/shot-2.jpg", {48, 48});
        open(ALPHA);
        press_details_action(ui_state(), 1);
        ASSERT_EQ(ui_state().overlay.tag, OverlayKind::Screenshots);
        ASSERT_TRUE(state().screenshot_viewer_open());
    }
    QSize shown() { return state().screenshot_image().size(); }
};

TEST_F(ScreenshotViewerTest, StepsWrapAndOnlyTheLastPictureShows) {
    EXPECT_EQ(state().screenshot_caption(), QStringLiteral("1 of 2"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return shown() == QSize(64, 32); }, 5000));
    dispatch(Action::Left);  // wraps to the last
    EXPECT_EQ(state().screenshot_caption(), QStringLiteral("2 of 2"));
    dispatch(Action::Confirm);  // and forward again
    EXPECT_EQ(state().screenshot_caption(), QStringLiteral("1 of 2"));

    // Fast stepping: whatever order the decodes finish in, the last step's picture is the one shown.
    for (int i = 0; i < 7; ++i) step_screenshot(ui_state(), 1);
    EXPECT_EQ(state().screenshot_caption(), QStringLiteral("2 of 2"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(shown(), QSize(48, 48));
    // A late picture of an earlier load is dropped.
    screenshot_loaded(ui_state(), ui_state().screenshot_generation - 1, QImage(10, 10, QImage::Format_RGB32));
    EXPECT_EQ(shown(), QSize(48, 48));

    // One screenshot steps onto itself.
    ui_state().details.screenshots.resize(1);
    step_screenshot(ui_state(), 1);
    EXPECT_EQ(state().screenshot_caption(), QStringLiteral("1 of 1"));
    step_screenshot(ui_state(), -1);
    EXPECT_EQ(state().screenshot_caption(), QStringLiteral("1 of 1"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(shown(), QSize(64, 32));
}

TEST_F(ScreenshotViewerTest, BackDropsALatePictureAndReturnsToTheDetails) {
    ASSERT_TRUE(settle());
    dispatch(Action::Right);
    dispatch(Action::Back);  // while the second picture is being decoded
    EXPECT_EQ(ui_state().overlay, (OverlayKind{OverlayKind::Details, ALPHA}));
    EXPECT_FALSE(state().screenshot_viewer_open());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(state().screenshot_image().isNull());
    dispatch(Action::Right);  // the details screen's row again, not the viewer
    EXPECT_EQ(ui_state().overlay.tag, OverlayKind::Details);
    step_screenshot(ui_state(), 1);  // steps do nothing outside the viewer
    EXPECT_EQ(state().screenshot_caption(), QStringLiteral("2 of 2"));
}

TEST_F(ScreenshotViewerTest, AnUnreadableFileShowsWhyAndSteppingGoesOn) {
    ASSERT_TRUE(settle());
    std::ofstream(dir.path() / "media/steam/1001/shot-2.jpg", std::ios::trunc) << "not a picture";
    dispatch(Action::Right);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(state().screenshot_image().isNull());
    EXPECT_TRUE(state().screenshot_caption().startsWith(QStringLiteral("This screenshot couldn't be read: ")));
    dispatch(Action::Right);
    EXPECT_EQ(state().screenshot_caption(), QStringLiteral("1 of 2"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(shown(), QSize(64, 32));
}

}  // namespace
}  // namespace velto::screens
