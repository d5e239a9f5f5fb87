// The Play grid right after a switch from Manage mode far down 100,000 games, in the running program at
// 1280 × 720 and 1920 × 1080, driven by the keys and the pointer as a person drives it: the search box
// clicked, a search typed, Down to its first game, Escape (the search clears and the game stays
// selected), thirty pages down, `m`. In every frame drawn after `m`, the focused tile is the hero's game
// and wears its ring, the list holds no more row items than its view needs, its accessible children are
// those rows' tiles, and resident memory stays near what it was before `m`.
// And at 640 × 420 and 1280 × 720, after the same steps at a person's pace and End, the last row's games
// without a cover show their titles in its place, in what the window draws.
// And a switch either way leaves the grid's metrics following the size the switch lays the grid out at.
#include "window_checks.hpp"
#include "window_pictures.hpp"

#include "screens/dispatcher.hpp"
#include "storage/library.hpp"
#include "ui/grid_rows_in_view.hpp"
#include "ui/rows.hpp"
#include "ui/ui_state.hpp"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace velto::testing {
namespace {

/// What the Play grid may hold beyond its rows' own needs: the covers of the rows in view and their
/// margin, and what a few row items take.
constexpr double MEMORY_ALLOWANCE_MIB = 64;

double resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

ui::UiState& ui_state() {
    ui::UiState* found = nullptr;
    ui::with_ui_state([&](ui::UiState& s) { found = &s; });
    return *found;
}

/// The row items the list holds, in view or kept for reuse.
int row_items(QQuickItem* list) {
    int rows = 0;
    for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems())
        if (child->property("row_tiles").isValid()) ++rows;
    return rows;
}

/// What one frame showed, in words, or nothing when it showed the selected game's row as it should.
struct FrameCheck {
    QQuickWindow& window;
    QQuickItem* list;
    ui::MainWindowState& props;
    double memory_before = 0;

    std::optional<std::string> wrong() const {
        const ui::UiState& s = ui_state();
        const double row_height = std::max<double>(props.grid_row_height(), 1.0);
        const int rows_needed = static_cast<int>(std::ceil(list->height() / row_height)) + 2;
        if (const int rows = row_items(list); rows > rows_needed)
            return fmt::format("the list holds {} row items where its view needs {}", rows, rows_needed);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
        const int children = accessible != nullptr ? accessible->childCount() : -1;
        if (children < 0 || children > rows_needed * static_cast<int>(s.columns))
            return fmt::format("the list has {} accessible children, more than {} rows of {} tiles", children, rows_needed, s.columns);
        if (const double grown = resident_mib() - memory_before; grown > MEMORY_ALLOWANCE_MIB)
            return fmt::format("resident memory grew by {:.0f} MiB", grown);
        std::vector<QQuickItem*> tiles = focused_items(window);
        std::erase_if(tiles, [](QQuickItem* item) { return !item->property("ring").isValid(); });
        if (tiles.size() != 1) return fmt::format("{} tiles wear the focus", tiles.size());
        const auto tile = tiles.front()->property("tile").value<ui::GameTile>();
        if (tile.title != props.hero_title() || static_cast<std::uint64_t>(tile.index) != s.selection)
            return fmt::format("the focused tile shows \"{}\" (game {}) under the hero's \"{}\" (game {})", tile.title.toStdString(),
                               tile.index + 1, props.hero_title().toStdString(), s.selection + 1);
        if (const auto focus = focus_inside(window); !focus) return std::string(focus.message());
        return std::nullopt;
    }
};

void press(QQuickWindow& window, Qt::Key key, PictureSession& s, std::chrono::milliseconds then = std::chrono::milliseconds(50)) {
    QTest::keyClick(&window, key);
    s.settle(then);
}

TEST(GridSwitch, ThePlayGridShowsTheSelectedGameFromItsFirstFrameAfterAClearedSearch) {
    auto started = PictureSession::start({.games = 100000, .reduced_motion = false, .covers = false});
    ASSERT_TRUE(started.has_value()) << started.error();
    PictureSession& s = **started;
    ASSERT_TRUE(s.wait_for_library());
    QQuickWindow& window = s.window().quick_window();
    QQuickItem* list = s.window().find_item("gameGridList");
    QQuickItem* field = s.window().find_item("searchField");
    ASSERT_TRUE(list != nullptr && field != nullptr);
    const std::uint64_t games = ui_state().game_count;

    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(fmt::format("{}x{}", size.width(), size.height()));
        ui::with_ui_state([](ui::UiState& state) { screens::set_play_mode(state, false); });
        s.resize(size);
        QTest::mouseClick(&window, Qt::LeftButton, {}, field->mapToScene(QPointF(field->width() / 2, field->height() / 2)).toPoint());
        s.settle();
        // 149 of the generated games, the first of them nine tenths of the way down.
        for (const char letter : std::string("tiny s")) {
            QTest::keyClick(&window, letter);
            s.settle(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(s.settle_until([] { return ui_state().game_count < 1000 && ui_state().game_count > 0; }));
        press(window, Qt::Key_Down, s);
        press(window, Qt::Key_Escape, s);
        ASSERT_TRUE(s.settle_until([&] { return ui_state().game_count == games && ui_state().selection > games * 8 / 10; }));
        for (int page = 0; page < 30; ++page) press(window, Qt::Key_PageDown, s);
        s.settle(std::chrono::milliseconds(500));
        ASSERT_FALSE(s.state().play_mode());

        FrameCheck check{window, list, s.state(), resident_mib()};
        std::vector<std::string> frames;
        const auto watch = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            if (ui_state().play_mode) frames.push_back(check.wrong().value_or(std::string()));
        });
        QTest::keyClick(&window, Qt::Key_M);
        ASSERT_TRUE(s.settle_until([&] { return frames.size() >= 1; }, std::chrono::seconds(10)));
        s.settle(std::chrono::milliseconds(500));
        QObject::disconnect(watch);
        for (std::size_t frame = 0; frame < frames.size(); ++frame)
            EXPECT_EQ(frames[frame], "") << "frame " << frame + 1 << " after m";
        EXPECT_EQ(check.wrong().value_or(std::string()), "") << "once the window settled";
        auto saved = s.save(fmt::format("grid-switch-cleared-search-{}x{}", size.width(), size.height()), size);
        EXPECT_TRUE(saved.has_value()) << saved.error();
    }
}

/// Fewer pixels than one short word's letters at the placeholder's size.
constexpr int MIN_TITLE_INK = 40;

/// The first tile of the rows in view that does not show its game's title in place of a cover, in
/// words, or nothing when each does: the title is the placeholder's text, and the window's picture
/// has the text's ink where the placeholder stands. On a library without cover files every tile is
/// one of those.
std::optional<std::string> untitled_tile(QQuickWindow& window, QQuickItem* list) {
    const QImage picture = window.grabWindow();
    if (picture.isNull()) return std::string("the window gave no picture");
    int tiles = 0;
    for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems()) {
        if (!row->property("row_tiles").isValid() || !ui::GridRowsInView::shows(*list, *row)) continue;
        std::optional<std::string> wrong;
        walk_items(row, [&](QQuickItem* item) {
            if (wrong || !item->property("ring").isValid()) return;
            ++tiles;
            const auto tile = item->property("tile").value<ui::GameTile>();
            QQuickItem* title = descendant(item, QStringLiteral("placeholderTitle"));
            const QString shown = title != nullptr && title->isVisible() ? title->property("text").toString() : QString();
            if (!tile.loaded || tile.title.isEmpty() || shown != tile.title)
                wrong = fmt::format("game {} shows \"{}\" where its title is \"{}\" (its row {})", tile.index + 1,
                                    shown.toStdString(), tile.title.toStdString(), tile.loaded ? "came" : "never came");
            else if (const QRectF area = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
                     ink_in(picture, area, window.devicePixelRatio()) < MIN_TITLE_INK)
                wrong = fmt::format("game {} holds its title \"{}\" but the window draws no text on its tile", tile.index + 1,
                                    tile.title.toStdString());
        });
        if (wrong) return wrong;
    }
    if (tiles == 0) return std::string("no tile in view");
    return std::nullopt;
}

// Manage at the start, Play and back through the menu, a search typed into the box, its first game
// and Escape, Play again and End: the last row's games, none with a cover, each show their title in
// its place, and so does every game of a search made in Play mode next.
TEST(GridSwitch, TilesWithoutACoverShowTheirTitlesAfterAClearedSearch) {
    // Six games more, the last of the title order.
    const auto add_games = [](const std::filesystem::path& dir) -> std::expected<void, std::string> {
        auto conn = storage::open_library_db(dir / storage::LIBRARY_FILE_NAME);
        if (!conn) return std::unexpected(conn.error().message);
        for (const char* title : {"Ωmega Run", "Ωmega Run II", "Ωmega Tide", "Ωmega Dusk", "Ωmega Lastquill", "Ωmega Zero"})
            if (auto added = conn->execute("INSERT INTO games (title, sort_title, platform_id) VALUES (?, lower(?), 1)", title, title); !added)
                return std::unexpected(added.error().message);
        return {};
    };
    // Each on a library copied anew: its pages are read from the disk for the first time, as a first
    // run reads them.
    for (const QSize size : {QSize(640, 420), QSize(1280, 720)}) {
        SCOPED_TRACE(fmt::format("{}x{}", size.width(), size.height()));
        auto started = PictureSession::start({.games = 100000, .covers = false, .prepare = add_games});
        ASSERT_TRUE(started.has_value()) << started.error();
        PictureSession& s = **started;
        ASSERT_TRUE(s.wait_for_library());
        s.resize(size);
        QQuickWindow& window = s.window().quick_window();
        QQuickItem* list = s.window().find_item("gameGridList");
        QQuickItem* field = s.window().find_item("searchField");
        ASSERT_TRUE(list != nullptr && field != nullptr);
        const std::uint64_t games = ui_state().game_count;
        ASSERT_FALSE(s.state().play_mode());

        // At a person's pace: each letter's search is asked for, and each step drawn, before the next.
        const std::chrono::milliseconds pause(300);
        press(window, Qt::Key_M, s, pause);
        ASSERT_TRUE(s.state().play_mode());
        press(window, Qt::Key_M, s, pause);
        press(window, Qt::Key_Return, s, pause);
        ASSERT_FALSE(s.state().play_mode());
        QTest::mouseClick(&window, Qt::LeftButton, {}, field->mapToScene(QPointF(field->width() / 2, field->height() / 2)).toPoint());
        s.settle(pause);
        for (const char letter : std::string("tundra zephyr")) {
            QTest::keyClick(&window, letter);
            s.settle(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(s.settle_until([&] { return ui_state().library_query.search == "tundra zephyr" && PictureSession::result_shown(); }));
        press(window, Qt::Key_Down, s, pause);
        press(window, Qt::Key_Escape, s, pause);
        ASSERT_TRUE(s.settle_until([&] { return ui_state().game_count == games && PictureSession::result_shown(); }));
        press(window, Qt::Key_M, s, pause);
        ASSERT_TRUE(s.state().play_mode());
        press(window, Qt::Key_End, s);
        ASSERT_EQ(ui_state().selection, games - 1);

        std::optional<std::string> wrong;
        const bool titled = s.settle_until([&] { return !(wrong = untitled_tile(window, list)); }, std::chrono::seconds(20));
        auto saved = s.save(fmt::format("grid-cleared-search-last-row-{}x{}", size.width(), size.height()), size);
        EXPECT_TRUE(saved.has_value()) << saved.error();
        EXPECT_TRUE(titled) << "after End: " << wrong.value_or("");

        press(window, Qt::Key_Slash, s, std::chrono::milliseconds(300));
        for (const char letter : std::string("lastquill")) QTest::keyClick(&window, letter);
        press(window, Qt::Key_Return, s);
        ASSERT_TRUE(s.settle_until([&] { return ui_state().library_query.search == "lastquill" && PictureSession::result_shown(); }));
        const bool found_titled = s.settle_until([&] { return !(wrong = untitled_tile(window, list)); }, std::chrono::seconds(20));
        saved = s.save(fmt::format("grid-cleared-search-then-search-{}x{}", size.width(), size.height()), size);
        EXPECT_TRUE(saved.has_value()) << saved.error();
        EXPECT_TRUE(found_titled) << "after a search in Play mode: " << wrong.value_or("");
    }
}

/// What a person sees laid out, in words, one line each: every value of the window's state (the
/// grid's metrics, its column count, the bands), and the places of the grid, the hero and the
/// selected game's tile or row.
std::vector<std::string> laid_out(PictureSession& s) {
    std::vector<std::string> lines;
    const QMetaObject* meta = s.state().metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QVariant value = meta->property(i).read(&s.state());
        if (value.canConvert<QString>() || value.typeId() == QMetaType::QVariantList)
            lines.push_back(fmt::format("{} = {}", meta->property(i).name(),
                                        value.typeId() == QMetaType::QVariantList ? QVariant(value.toStringList().join(u',')).toString().toStdString()
                                                                                  : value.toString().toStdString()));
    }
    lines.push_back(fmt::format("columns = {}", ui_state().columns));
    const auto place = [](QQuickItem* item) {
        if (item == nullptr || !item->isVisible()) return std::string("none");
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return fmt::format("{},{} {}x{}", r.x(), r.y(), r.width(), r.height());
    };
    lines.push_back("grid at " + place(s.window().find_item("gameGridList")));
    lines.push_back("hero at " + place(s.window().find_item("PlayHeroInfo")));
    QQuickItem* selected = nullptr;
    walk_items(s.window().quick_window().contentItem(), [&](QQuickItem* item) {
        if (selected == nullptr && item->property("ring").isValid() && item->property("selected").toBool()) selected = item;
    });
    lines.push_back("selected tile at " + place(selected));
    return lines;
}

// Either way, at the sizes people use most and at a low and a wide one: right after the switch,
// before another event or frame, the grid's metrics are those of the size the layout gives the grid,
// so the first frame lays out the rows for the view it shows; and another layout moves nothing a
// person sees: no metric, column count, band, nor the places of the grid, hero and selected tile.
TEST(GridSwitch, TheGridsMetricsFollowItsNewSizeAtOnce) {
    auto started = PictureSession::start({.games = 300, .covers = false});
    ASSERT_TRUE(started.has_value()) << started.error();
    PictureSession& s = **started;
    ASSERT_TRUE(s.wait_for_library());
    QQuickItem* body = s.window().find_item("bodyColumn");
    QQuickItem* list = s.window().find_item("gameGridList");
    ASSERT_TRUE(body != nullptr && list != nullptr);
    for (const QSize size : {QSize(640, 420), QSize(800, 480), QSize(1280, 720), QSize(1920, 1080), QSize(2560, 1080)})
        for (const bool play : {true, false}) {
            SCOPED_TRACE(fmt::format("to {} at {}x{}", play ? "Play" : "Manage", size.width(), size.height()));
            ui::with_ui_state([&](ui::UiState& state) { screens::set_play_mode(state, !play); });
            s.resize(size);
            ui::with_ui_state([&](ui::UiState& state) {
                state.selection = 137;
                screens::set_play_mode(state, play);
            });
            const std::vector<std::string> first = laid_out(s);
            // What the next frame's layout gives the grid.
            body->ensurePolished();
            const auto text = [](qreal width, qreal height) { return fmt::format("{} x {}", width, height); };
            EXPECT_EQ(text(s.state().grid_viewport_width(), s.state().grid_viewport_height()), text(list->width(), list->height()));
            s.state().set_grid_view_size(list->width(), list->height());
            body->ensurePolished();
            std::vector<std::string> moved;
            const std::vector<std::string> again = laid_out(s);
            for (std::size_t i = 0; i < std::min(first.size(), again.size()); ++i)
                if (first[i] != again[i]) moved.push_back(first[i] + "  then  " + again[i]);
            EXPECT_EQ(moved, std::vector<std::string>{}) << "another layout moved these";
        }
}

}  // namespace
}  // namespace velto::testing
