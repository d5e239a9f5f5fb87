// The game grid's components in an offscreen window over the real grid model and the window's state
// object: the virtualised list and its scroll position, keys, the Manage table's cells and pointer
// handling, the Play tiles in every art style with their decorations, captions, and accessibility.
#include "component_host.hpp"
#include "window_pictures.hpp"
#include "ui/accessible_focus.hpp"
#include "ui/app_globals.hpp"
#include "ui/css_gradient.hpp"
#include "ui/game_tile.hpp"
#include "ui/grid_model.hpp"
#include "ui/grid_row_tiles.hpp"
#include "ui/main_window_state.hpp"
#include "ui/table_cell_texts.hpp"

#include <QAccessible>
#include <QtMath>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace velto::ui {
namespace {

using namespace grid_model;

const QColor ACCENT(0xff, 0xb4, 0x54);
const QColor TEXT(0xf3, 0xf4, 0xf7);
const QColor MUTED(0xa8, 0xae, 0xbd);
const QColor INSTALLED(0x5e, 0xe0, 0x8a);

std::vector<std::string>& calls() {
    static std::vector<std::string> all;
    return all;
}

bool record_key(const QString& key) {
    calls().push_back("key(" + key.toStdString() + ")");
    return key == QString(QChar(0xF701));  // only the Down arrow is used
}
void record_click(int index) { calls().push_back("clicked(" + std::to_string(index) + ")"); }
void record_menu(int index) { calls().push_back("menu(" + std::to_string(index) + ")"); }

/// Whether two drawings are the same pixel for pixel; where not, how many pixels differ and the first of them.
::testing::AssertionResult same_pixels(const QImage& drawn, const QImage& expected) {
    if (drawn.size() != expected.size()) return ::testing::AssertionFailure() << "the drawings differ in size";
    int differing = 0;
    QString first;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                first = QStringLiteral("%1,%2: %3 where %4").arg(x).arg(y).arg(drawn.pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16);
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at " << first.toStdString();
}

GameRow game_row(std::int64_t id, std::string title) {
    GameRow row;
    row.id = id;
    row.title = std::move(title);
    row.platform = "PC";
    return row;
}

/// How the generated games of a test look: index to row.
using RowShape = std::function<void(std::uint64_t index, GameRow& row)>;

class GameGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls().clear();
        props.set_grid_model(&model);
        props.set_play_mode(true);
        props.set_key_pressed_handler(&record_key);
        props.set_grid_item_clicked_handler(&record_click);
        props.set_open_game_menu_handler(&record_menu);
        ui = std::make_unique<testing::ComponentHost>(QSize(1000, 1000), &props);
        ASSERT_TRUE(ui->active);
        host = &ui->window;
        globals = &ui->globals;
        engine = &ui->engine;
    }
    void TearDown() override { ui.reset(); }

    /// Builds a component of the module from QML text and puts it into the window at (0, 0).
    QQuickItem* make(const QString& qml) { return ui->make(QStringLiteral("import QtQuick\nimport Velto\n") + qml); }

    /// The top `height` pixels of the window with the table cells `cells` drawn anew, as a row that
    /// scrolls is, not taken from the last frame.
    QImage draw_cells(QQuickItem* cells, int height) {
        find(cells, "cellsLayout")->update();
        QCoreApplication::processEvents();
        // In the window's pixels, which a scale factor makes more than the logical ones.
        const qreal scale = host->devicePixelRatio();
        return host->grabWindow().copy(0, 0, qCeil(1000 * scale), qCeil(height * scale));
    }

    /// A grid filling the window, drawn with these inputs.
    QQuickItem* make_grid(const QString& inputs) {
        QQuickItem* grid = make(QStringLiteral("GameGrid { width: 1000; height: 1000; ") + inputs +
                                QStringLiteral("\n onItem_clicked: (index) => MainWindow.grid_item_clicked(index)"
                                               "\n onContext_requested: (index) => MainWindow.open_game_menu(index) }"));
        layout(grid);
        return grid;
    }

    /// `games` loaded games in rows of `columns`; the even ones have a cover.
    void fill(int games, int columns, const RowShape& shape = {}) {
        auto ids = std::make_shared<std::vector<std::int64_t>>(static_cast<std::size_t>(games));
        std::iota(ids->begin(), ids->end(), 1);
        grid_model_set_ids(model, ids, static_cast<std::uint64_t>(games), 1, static_cast<std::uint64_t>(columns));
        const std::uint64_t pages = (static_cast<std::uint64_t>(games) + PAGE - 1) / PAGE;
        for (std::uint64_t page = 0; page < pages; ++page) {
            std::vector<GameRow> rows;
            for (std::uint64_t i = page * PAGE; i < std::min<std::uint64_t>(games, (page + 1) * PAGE); ++i) {
                GameRow row;
                row.id = (*ids)[i];
                row.title = "Game " + std::to_string(i);
                row.platform = "PC";
                row.release_year = 2000 + static_cast<int>(i % 20);
                if (shape) shape(i, row);
                rows.push_back(row);
            }
            grid_model_apply_page(model, page, std::move(rows), {0, pages});
        }
        for (int i = 0; i < games; i += 2) {
            QImage cover(20, 30, QImage::Format_RGB888);
            cover.fill(QColor(40, 90, 200));
            grid_model_apply_cover(model, (*ids)[static_cast<std::size_t>(i)], cover, 1800);
        }
    }

    /// Lays the list's rows out and draws a frame, before which the grid finds the row item of the
    /// selected game.
    static void layout(QQuickItem* grid) {
        QMetaObject::invokeMethod(list_of(grid), "forceLayout");
        QCoreApplication::processEvents();
        grid->window()->grabWindow();
    }

    /// Lays a plain list's rows out and draws a frame.
    static void layout_list(QQuickItem* list) {
        QMetaObject::invokeMethod(list, "forceLayout");
        QCoreApplication::processEvents();
        list->window()->grabWindow();
    }

    static QQuickItem* list_of(QQuickItem* grid) { return find(grid, "gameGridList"); }

    static QQuickItem* find(QQuickItem* item, const char* name) {
        std::vector<QQuickItem*> found = find_all(item, name);
        EXPECT_FALSE(found.empty()) << name;
        return found.empty() ? nullptr : found.front();
    }

    /// Every item of this name under `item`, in tree order.
    static std::vector<QQuickItem*> find_all(QQuickItem* item, const char* name) {
        std::vector<QQuickItem*> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (at->objectName() == QLatin1String(name)) found.push_back(at);
            for (QQuickItem* child : at->childItems()) walk(child);
        };
        walk(item);
        return found;
    }

    /// Whether the list shows `row`, one of its row items, as the item of its row. A row item that
    /// waits in the list's pool for reuse keeps its last row's games and place, and is only not drawn.
    static bool shown(QQuickItem* list, QQuickItem* row) {
        QQuickItem* found = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, found), Q_ARG(int, row->property("row_index").toInt()));
        return found == row;
    }

    /// The row items of the list, shown or waiting in its pool.
    static std::vector<QQuickItem*> row_items_of(QQuickItem* list) {
        std::vector<QQuickItem*> rows;
        for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems())
            if (child->property("row_index").isValid()) rows.push_back(child);
        return rows;
    }

    /// The rows of the grid that the list shows in view, by their row index.
    static std::map<int, QQuickItem*> rows_of(QQuickItem* grid) {
        std::map<int, QQuickItem*> rows;
        QQuickItem* list = list_of(grid);
        const qreal top = list->property("contentY").toReal();
        for (QQuickItem* child : row_items_of(list)) {
            const bool in_view = child->y() + child->height() > top && child->y() < top + list->height();
            if (in_view && shown(list, child)) rows[child->property("row_index").toInt()] = child;
        }
        return rows;
    }

    /// The tiles of a grid row, left to right.
    static std::vector<QQuickItem*> tiles_of(QQuickItem* row) {
        std::vector<QQuickItem*> tiles;
        for (QQuickItem* body : find_all(row, "tileBody")) tiles.push_back(body->parentItem());
        return tiles;
    }

    /// The tile's focus ring, which its row draws over all its tiles.
    static QQuickItem* ring_of(QQuickItem* tile) { return tile->property("ring").value<QQuickItem*>(); }

    static QRectF frame_in(QQuickItem* item, QQuickItem* relative_to) {
        return {item->mapToItem(relative_to, QPointF(0, 0)), QSizeF(item->width(), item->height())};
    }

    MainWindowState props{nullptr};
    GridModel model;
    std::unique_ptr<testing::ComponentHost> ui;
    QQuickWindow* host = nullptr;
    AppGlobals* globals = nullptr;
    QQmlEngine* engine = nullptr;
};

void expect_rect(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3);
}

TEST_F(GameGridTest, OnlyRowsInViewExistAndEachSitsAtItsIndexTimesTheRowHeight) {
    QQuickItem* grid = make_grid(QStringLiteral("row_height: 100; table_mode: false; tile_width: 216; tile_spacing: 28"));
    QQuickItem* list = list_of(grid);
    EXPECT_EQ(list->property("count").toInt(), 0);
    EXPECT_TRUE(rows_of(grid).empty());
    EXPECT_EQ(list->property("contentHeight").toReal(), 0);
    EXPECT_FALSE(find(grid, "gameGridVerticalBar")->isVisible());

    fill(250, 5);
    layout(grid);
    EXPECT_EQ(list->property("count").toInt(), 50);
    EXPECT_EQ(list->property("contentHeight").toReal(), 5000);
    EXPECT_TRUE(find(grid, "gameGridVerticalBar")->isVisible());
    const auto rows = rows_of(grid);
    EXPECT_GE(rows.size(), 10u);
    EXPECT_LE(rows.size(), 12u);  // a 1000 px view of 100 px rows
    // Rows kept ready beyond the view would be made later, between frames: none may come.
    QTest::qWait(300);
    EXPECT_LE(rows_of(grid).size(), 12u);
    for (const auto& [index, row] : rows) {
        SCOPED_TRACE(index);
        EXPECT_EQ(row->y(), index * 100.0);
        EXPECT_EQ(row->height(), 100.0);
        const std::vector<QQuickItem*> tiles = tiles_of(row);
        ASSERT_EQ(tiles.size(), 5u);
        for (std::size_t column = 0; column < 5; ++column) EXPECT_EQ(tiles[column]->x(), 8 + column * (216.0 + 28));
    }

    // The window's scroll position is the list's; the user's scrolling writes it back.
    props.set_grid_viewport_y(-640);
    EXPECT_EQ(list->property("contentY").toReal(), 640);
    layout(grid);
    EXPECT_TRUE(rows_of(grid).contains(6));
    EXPECT_FALSE(rows_of(grid).contains(0));
    // A wheel notch over the Play grid moves it one row.
    QWheelEvent wheel(QPointF(500, 500), QPointF(500, 500), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(host, &wheel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->property("moving").toBool() && list->property("contentY").toReal() > 640; }));
    EXPECT_EQ(list->property("contentY").toReal(), 740);
    EXPECT_EQ(props.grid_viewport_y(), -list->property("contentY").toReal());
}

// The list moves by itself when its scroll bar is dragged or clicked, or a pointer flicks it. Where
// the rows are a fraction of a pixel high (the big box's, the cartridge's), the list's origin moves by
// that fraction whenever a row leaves the top of the view, and it lays out the rows it comes to before
// it tells of its new offset. The move stands, the window's position follows it, and the rows at the
// position are the ones shown: a long step of the bar lands where it was put, with its rows, and a
// drag of the bar goes on across every row it passes.
TEST_F(GameGridTest, TheListsOwnMovesStandAndTheWindowFollowsThemAcrossFractionalRows) {
    fill(250, 5);
    struct Case {
        const char* name;
        double row_height;
        std::vector<double> bar_positions;  // where the bar is put, in turn
    };
    std::vector<double> drag;
    for (double at = 0.002; at <= 0.2; at += 0.002) drag.push_back(at);
    const Case cases[] = {
        {"a long step of the bar, big box rows", 320.8, {0.6}},
        {"a long step of the bar, cartridge rows", 273.6, {0.35, 0.8}},
        {"a drag of the bar, big box rows", 320.8, drag},
    };
    QQuickItem* grid = make_grid(QStringLiteral("table_mode: false; tile_width: 150; tile_spacing: 28"));
    QQuickItem* list = list_of(grid);
    QQuickItem* bar = find(grid, "gameGridVerticalBar");
    // Puts the bar at `at`; `right` tells whether the list and the window were right after it.
    const auto put_bar = [&](const Case& c, double at, bool& right) {
        SCOPED_TRACE(at);
        const qreal wanted = list->property("originY").toReal() + at * list->property("contentHeight").toReal();
        bar->setProperty("position", at);
        const qreal placed = list->property("contentY").toReal();
        layout(grid);
        const qreal offset = list->property("contentY").toReal();
        // Within the fraction the list rounds its offsets by and its origin moves by meanwhile.
        ASSERT_NEAR(placed, wanted, 2) << "the list was put back";
        ASSERT_NEAR(offset, placed, 0.5);
        // The list shows a row at the top, and it shows the window's position there.
        int row = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 0), Q_ARG(qreal, offset));
        const auto rows = rows_of(grid);
        ASSERT_TRUE(rows.contains(row)) << "no row is shown at the top";
        ASSERT_NEAR(row * c.row_height + (offset - rows.at(row)->y()), -props.grid_viewport_y(), 0.5);
        right = true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->setProperty("row_height", c.row_height);
        props.set_grid_viewport_y(0);
        layout(grid);
        for (const double at : c.bar_positions) {
            bool right = false;
            put_bar(c, at, right);
            if (!right) break;
        }
        EXPECT_GT(-props.grid_viewport_y(), c.bar_positions.back() * 50 * c.row_height - c.row_height);
    }
}

// The scroll link over a list whose model gains and loses rows one by one, not by a reset: only the
// list's new layout tells of them (its content height, and its origin where the rows in view went),
// and the list and the window then agree on a position within the rows there are.
TEST_F(GameGridTest, TheListIsPlacedAgainWhenRowsArriveOrGoWithoutAReset) {
    struct Case {
        const char* name;
        int rows_before;
        double position;  // the window's position when the rows are there, in pixels from the top
        int rows_after;
        double shown;  // the position the list and the window hold once the rows came or went
    };
    const Case cases[] = {
        {"rows arrive under a position set while there were none", 0, 4000, 50, 4000},
        {"rows at the end go from under the view", 50, 4000, 42, 3800},
        {"all rows but those in view go", 50, 4000, 4, 0},
    };
    QQuickItem* root = make(QStringLiteral(
        "Item { width: 400; height: 400\n"
        "  property alias list: list\n"
        "  ListView { id: list; anchors.fill: parent; cacheBuffer: 0\n"
        "    model: ListModel { id: rows }\n"
        "    delegate: Rectangle { width: 400; height: 100; color: 'gray' } }\n"
        "  GridScrollLink { list: list; window: MainWindow; row_height: 100 }\n"
        "  function resize(count) {\n"
        "    if (count < rows.count) rows.remove(count, rows.count - count)\n"
        "    while (rows.count < count) rows.append({}) } }"));
    ASSERT_NE(root, nullptr);
    auto* list = root->property("list").value<QQuickItem*>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMetaObject::invokeMethod(root, "resize", Q_ARG(QVariant, 0));
        props.set_grid_viewport_y(0);
        layout_list(list);
        QMetaObject::invokeMethod(root, "resize", Q_ARG(QVariant, c.rows_before));
        layout_list(list);
        props.set_grid_viewport_y(-c.position);
        layout_list(list);
        QMetaObject::invokeMethod(root, "resize", Q_ARG(QVariant, c.rows_after));
        layout_list(list);
        EXPECT_DOUBLE_EQ(-props.grid_viewport_y(), c.shown);
        // The list shows that position: the row there at the top of the view, as far into it.
        const qreal offset = list->property("contentY").toReal();
        int top = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, top), Q_ARG(qreal, 0), Q_ARG(qreal, offset));
        ASSERT_EQ(top, static_cast<int>(c.shown / 100)) << "the row at the top of the view";
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, top));
        ASSERT_NE(item, nullptr);
        EXPECT_DOUBLE_EQ(top * 100 + (offset - item->y()), c.shown);
    }
}

TEST_F(GameGridTest, RowItemsReusedByAScrollShowTheGamesOfTheirNewRows) {
    fill(250, 5);
    QQuickItem* grid = make_grid(QStringLiteral("row_height: 100; table_mode: false; tile_width: 150; tile_spacing: 28; selected_index: 203"));
    // Jumps far down, a step of part of a row, and back to the top. A jump hands the row items of the
    // rows it leaves to the rows it lands on, so the list holds the items of one view all along, and
    // the last hands the top rows, the selected game's among them, to items that showed others.
    for (const double y : {-2000.0, -4000.0, -4150.0, 0.0}) {
        SCOPED_TRACE(y);
        props.set_grid_viewport_y(y);
        layout(grid);
        const auto rows = rows_of(grid);
        ASSERT_FALSE(rows.empty());
        // Besides the rows in view, at most the rows that touch the view's edges.
        EXPECT_LE(row_items_of(list_of(grid)).size(), rows.size() + 2);
        for (const auto& [index, row] : rows) {
            const std::vector<QQuickItem*> tiles = tiles_of(row);
            ASSERT_EQ(tiles.size(), 5u);
            for (int column = 0; column < 5; ++column) {
                const int game = index * 5 + column;
                SCOPED_TRACE(game);
                QQuickItem* tile = tiles[static_cast<std::size_t>(column)];
                QAccessibleInterface* body = QAccessible::queryAccessibleInterface(find(tile, "tileBody"));
                ASSERT_NE(body, nullptr);
                EXPECT_EQ(body->text(QAccessible::Name),
                          QStringLiteral("Game %1, PC · %2, not installed").arg(game).arg(2000 + game % 20));
                EXPECT_EQ(find(tile, "coverBox")->isVisible(), game % 2 == 0);
                EXPECT_EQ(ring_of(tile)->isVisible(), game == 203);
                // A tile handed the selected game shows its zoom at once, and one handed another game none.
                EXPECT_EQ(tile->property("zoom").toReal(), game == 203 ? 1.04 : 1.0);
            }
        }
    }
}

// When the rows grow (the Manage table switching to Play's rows), the row items of the short rows
// that no longer fit the view go at once, not at some later layout of the list's.
TEST_F(GameGridTest, RowItemsThatNoLongerFitGoWhenTheRowsGrow) {
    fill(400, 1);
    props.set_view_game_count(400);
    QQuickItem* grid = make_grid(QStringLiteral("row_height: 32; table_mode: true"));
    props.set_grid_viewport_y(-3200);
    layout(grid);
    ASSERT_GT(rows_of(grid).size(), 8u);
    grid->setProperty("row_height", 300);
    layout(grid);
    const auto rows = rows_of(grid);
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(row_items_of(list_of(grid)).size(), rows.size() + 2);
}

TEST_F(GameGridTest, TableRowsReusedByAScrollShowAndFollowOnlyTheirNewRowsGames) {
    fill(400, 1);
    props.set_view_game_count(400);
    QQuickItem* grid = make_grid(QStringLiteral("row_height: 32; table_mode: true; selected_index: 10"));
    const auto expect_own_games = [&](const char* title_prefix) {
        const auto rows = rows_of(grid);
        ASSERT_FALSE(rows.empty());
        for (const auto& [index, row] : rows) {
            SCOPED_TRACE(index);
            QQuickItem* cells = find(row, "cellsLayout");
            EXPECT_EQ(cells->property("texts").toStringList().value(0), QStringLiteral("%1 %2").arg(QLatin1String(title_prefix)).arg(index));
            EXPECT_EQ(cells->property("game_index").toInt(), index);
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(cells->parentItem());
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->text(QAccessible::Name).startsWith(QStringLiteral("%1 %2, PC").arg(QLatin1String(title_prefix)).arg(index)));
            EXPECT_EQ(cells->parentItem()->property("selected").toBool(), index == 10);
            // A table keeps its rows' stacking as the selection moves: a change of it has the
            // renderer take in every row again.
            EXPECT_EQ(row->z(), 0);
        }
    };
    // The second jump is the first to hand row items to other rows; the last hands the top rows,
    // the selected game's among them, back to items that showed others.
    for (const double y : {-6400.0, -9600.0, 0.0}) {
        SCOPED_TRACE(y);
        props.set_grid_viewport_y(y);
        layout(grid);
        expect_own_games("Game");
    }
    // The rows shown before are still in the model: their games change, the rows in view keep theirs;
    // then the games in view change, and their rows show it in place.
    const auto rename = [&](std::uint64_t page, const char* prefix) {
        std::vector<GameRow> rows;
        for (std::uint64_t i = page * PAGE; i < (page + 1) * PAGE; ++i)
            rows.push_back(game_row(static_cast<std::int64_t>(i + 1), prefix + (" " + std::to_string(i))));
        grid_model_apply_page(model, page, std::move(rows), {0, 7});
    };
    rename(3, "Moved");
    rename(4, "Moved");
    rename(5, "Moved");
    expect_own_games("Game");
    rename(0, "Renamed");
    expect_own_games("Renamed");

    // A new result resets the model: the rows in view, whatever items the list gives them, show
    // its games as their page arrives.
    auto ids = std::make_shared<std::vector<std::int64_t>>(400);
    std::iota(ids->begin(), ids->end(), 1001);
    grid_model_set_ids(model, ids, 400, 2, 1);
    layout(grid);
    std::vector<GameRow> rows;
    for (std::uint64_t i = 0; i < PAGE; ++i) rows.push_back(game_row(static_cast<std::int64_t>(1001 + i), "New " + std::to_string(i)));
    grid_model_apply_page(model, 0, std::move(rows), {0, 1});
    expect_own_games("New");
}

// A new result resets the model, and the list may hand a row item the same row index it had: the
// item's tiles must be the new result's row all the same, however few rows that result has.
TEST_F(GameGridTest, RowTilesFollowANewResultAtTheSameRowIndex) {
    fill(400, 1);
    GridRowTiles first;
    first.set_grid_model(&model);
    first.set_row_index(0);
    GridRowTiles past_end;
    past_end.set_grid_model(&model);
    past_end.set_row_index(7);
    ASSERT_EQ(first.rows().value(0).title, QStringLiteral("Game 0"));
    std::map<std::uint64_t, std::vector<GameRow>> pages;
    pages[0] = {game_row(5001, "Couch game")};
    grid_model_set_ids(model, std::make_shared<std::vector<std::int64_t>>(1, 5001), 1, 2, 1, std::move(pages));
    EXPECT_EQ(first.rows().size(), 1);
    EXPECT_EQ(first.rows().value(0).title, QStringLiteral("Couch game"));
    EXPECT_TRUE(past_end.rows().isEmpty());
}

// The list keeps the row items it no longer needs in its pool for reuse, with the games of the rows
// they showed last, where they were. A Manage table of 400 games made shorter, or switched to Play
// rows of seven, needs fewer items, and one of those it keeps holds the selected game's row, out of
// view. Only the row items that the list shows hold the selection, take the accessibility focus and
// are the list's accessible children: before that row comes back into view, once it has an item out
// of the pool, and after the selection moves out of view.
TEST_F(GameGridTest, RowItemsKeptForReuseHoldNoSelectionAndAreNotToldOf) {
    fill(400, 1);
    props.set_view_game_count(400);
    QQuickItem* grid = make_grid(QStringLiteral("row_height: 32; table_mode: true; tile_width: 150; cover_height: 300; selected_index: 30"));
    QQuickItem* list = list_of(grid);
    auto* content = list->property("contentItem").value<QQuickItem*>();
    const auto row_of = [&](QQuickItem* item) {
        while (item != nullptr && item->parentItem() != content) item = item->parentItem();
        return item;
    };
    std::vector<std::string> kept_announced;
    auto* announcer = engine->singletonInstance<AccessibleFocus*>(qmlTypeId("Velto", 1, 0, "AccessibleFocus"));
    ASSERT_NE(announcer, nullptr);
    QObject::connect(announcer, &AccessibleFocus::focus_moved, [&](QQuickItem* item) {
        if (QQuickItem* row = row_of(item); row == nullptr || !shown(list, row))
            kept_announced.push_back(QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name).toStdString());
    });
    // Each game of every row item (its table row or its tile) holds the selection only in a row that
    // the list shows, and the list's accessible rows are the games of the rows it shows. Gives how
    // many row items kept for reuse have the selected game.
    const auto check_rows = [&](bool table, int selected, bool selected_in_view) {
        int kept_with_selected = 0;
        int holders = 0;
        std::set<QObject*> expected;
        for (QQuickItem* row : row_items_of(list)) {
            const bool in_list = shown(list, row);
            std::vector<QQuickItem*> games;
            if (table) {
                for (QQuickItem* background : find_all(row, "rowBackground")) games.push_back(background->parentItem());
            } else {
                games = tiles_of(row);
            }
            for (QQuickItem* game : games) {
                const int index = table ? game->property("game_index").toInt() : game->property("tile").value<GameTile>().index;
                const bool holds = game->property("selected").toBool();
                EXPECT_EQ(holds, in_list && index == selected) << "game " << index << (in_list ? " shown" : " kept for reuse");
                if (!in_list && index == selected) ++kept_with_selected;
                if (in_list && holds) ++holders;
                if (in_list) expected.insert(table ? game : find(game, "tileBody"));
            }
        }
        EXPECT_EQ(holders, selected_in_view ? 1 : 0);
        QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
        std::set<QObject*> told;
        for (int i = 0; rows != nullptr && i < rows->childCount(); ++i) {
            QAccessibleInterface* child = rows->child(i);
            if (child == nullptr || child->role() != QAccessible::ListItem) continue;
            told.insert(child->object());
            EXPECT_EQ(rows->indexOfChild(child), i);
            EXPECT_EQ(child->parent(), rows);
        }
        EXPECT_EQ(told, expected);
        return kept_with_selected;
    };

    check_rows(true, 30, true);
    {
        // The list lays the rows out for a new height as it is polished for the next frame.
        SCOPED_TRACE("a shorter table");
        grid->setProperty("height", 500);
        host->grabWindow();
        ASSERT_FALSE(rows_of(grid).contains(30));
        EXPECT_GE(check_rows(true, 30, false), 1);
        grid->setProperty("height", 1000);
        host->grabWindow();
        ASSERT_TRUE(rows_of(grid).contains(30));
        check_rows(true, 30, true);
    }
    {
        SCOPED_TRACE("Play rows");
        grid_model_set_columns(model, 7);
        grid->setProperty("table_mode", false);
        grid->setProperty("row_height", 340);
        layout(grid);
        // The case this is about: the selected game's row (the fifth) is out of view, and an item in
        // the pool has its games.
        ASSERT_FALSE(rows_of(grid).contains(4));
        EXPECT_GE(check_rows(false, 30, false), 1);
    }
    {
        SCOPED_TRACE("the selected game's row in view");
        props.set_grid_viewport_y(-1360);
        layout(grid);
        ASSERT_TRUE(rows_of(grid).contains(4));
        check_rows(false, 30, true);
    }
    {
        SCOPED_TRACE("the selection out of view");
        grid->setProperty("selected_index", 2);
        check_rows(false, 2, false);
        props.set_grid_viewport_y(0);
        layout(grid);
        check_rows(false, 2, true);
    }
    EXPECT_TRUE(kept_announced.empty()) << kept_announced.front();
}

TEST_F(GameGridTest, KeysGoToTheWindowAsKeyTextsAndAreAcceptedOnlyWhenUsed) {
    QQuickItem* grid = make_grid(QStringLiteral("row_height: 100"));
    QMetaObject::invokeMethod(grid, "take_focus");
    ASSERT_TRUE(find(grid, "gameGridList")->hasActiveFocus());
    const auto press = [&](int key, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(host, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(press(Qt::Key_Down, QString()));
    EXPECT_FALSE(press(Qt::Key_X, QStringLiteral("x")));
    EXPECT_EQ(calls(), (std::vector<std::string>{"key(\uF701)", "key(x)"}));
}

TEST_F(GameGridTest, TableCellsShowTheRecordsTextsAndColours) {
    struct Case {
        const char* name;
        bool loaded, installed, favorite;
        int index;
        bool selected;
        const char* title;
        const char* installed_text;
        QColor installed_colour;
        const char* star;
        QColor background;
        int border;
    };
    const QColor clear(0, 0, 0, 0);
    const QColor tint(255, 255, 255, 7);
    const QColor selected(0x23, 0x27, 0x33);
    const Case cases[] = {
        {"not arrived", false, false, false, 0, false, "…", "", MUTED, "", clear, 0},
        {"not installed, even", true, false, false, 2, false, "Halo", "No", MUTED, "", clear, 0},
        {"installed favourite, odd", true, true, true, 3, false, "Halo", "Yes", INSTALLED, "★", tint, 0},
        {"selected odd", true, false, false, 5, true, "Halo", "No", MUTED, "", selected, 2},
        {"selected even", true, true, false, 4, true, "Halo", "Yes", INSTALLED, "", selected, 2},
    };
    // The texts as text elements draw them; the software renderer's own drawing of them is held to
    // theirs below.
    QQuickItem* cells = make(QStringLiteral(
        "GameTableCells { width: 1000; height: 32; painted_texts: false; column_widths: [250, 100, 60, 130, 130, 70, 70, 80, 80, 30] }"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<GameRow> row;
        if (c.loaded) {
            row = game_row(1, "Halo");
            row->favorite = c.favorite;
            row->installed = c.installed;
            row->developer = "Bungie";
        }
        cells->setProperty("tile", QVariant::fromValue(build_game_tile(static_cast<std::uint64_t>(c.index), row, {})));
        cells->setProperty("selected", c.selected);
        EXPECT_EQ(find(cells, "titleCell")->property("text").toString(), QString::fromUtf8(c.title));
        EXPECT_EQ(find(cells, "titleCell")->property("color").value<QColor>(), TEXT);
        EXPECT_EQ(find(cells, "developerCell")->property("text").toString(), QString::fromLatin1(c.loaded ? "Bungie" : ""));
        EXPECT_EQ(find(cells, "developerCell")->property("color").value<QColor>(), MUTED);
        EXPECT_EQ(find(cells, "installedCell")->property("text").toString(), QString::fromLatin1(c.installed_text));
        EXPECT_EQ(find(cells, "installedCell")->property("color").value<QColor>(), c.installed_colour);
        EXPECT_EQ(find(cells, "favoriteCell")->property("text").toString(), QString::fromUtf8(c.star));
        EXPECT_EQ(find(cells, "favoriteCell")->property("color").value<QColor>(), ACCENT);
        QQuickItem* background = find(cells, "rowBackground");
        EXPECT_EQ(background->property("color").value<QColor>(), c.background);
        EXPECT_EQ(background->property("border").value<QObject*>()->property("width").toInt(), c.border);
        EXPECT_EQ(background->property("border").value<QObject*>()->property("color").value<QColor>(), ACCENT);
    }
}

// A list makes its rows before it places them in its window. The cells' text elements are made once
// the row knows how it is drawn: never with the software renderer, which would drop them again (and
// keep them bound to the row's texts until they are deleted), and at once by a row that has them.
TEST_F(GameGridTest, TableCellsMakeTextElementsOnlyOnceInAWindowThatNeedsThem) {
    for (const bool painted : {true, false}) {
        SCOPED_TRACE(painted ? "painted" : "text elements");
        QQmlComponent component(engine);
        component.setData(QStringLiteral("import QtQuick\nimport Velto\nGameTableCells { width: 1000; height: 32; "
                                         "column_widths: [250, 100, 60, 130, 130, 70, 70, 80, 80, 30]; %1 }")
                              .arg(painted ? QString() : QStringLiteral("painted_texts: false"))
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> made(component.beginCreate(engine->rootContext()));
        ASSERT_TRUE(made) << component.errorString().toStdString();
        auto* cells = qobject_cast<QQuickItem*>(made.get());
        QObject* loader = nullptr;
        for (QObject* child : cells->findChildren<QObject*>())
            if (child->objectName() == QLatin1String("cellTexts")) loader = child;
        ASSERT_NE(loader, nullptr);
        QSignalSpy loads(loader, SIGNAL(loaded()));
        component.completeCreate();
        cells->setParentItem(host->contentItem());
        cells->setProperty("tile", QVariant::fromValue(build_game_tile(0, game_row(1, "Halo"), {})));
        QCoreApplication::processEvents();
        EXPECT_EQ(loads.count(), painted ? 0 : 1);
        EXPECT_EQ(find_all(cells, "titleCell").size(), painted ? 0u : 1u);
        if (!painted) { EXPECT_EQ(find(cells, "titleCell")->property("text").toString(), QStringLiteral("Halo")); }
        made.reset();
    }
}

TEST_F(GameGridTest, TableCellsSitSideBySideAtTheirColumnWidths) {
    QQuickItem* cells = make(QStringLiteral(
        "GameTableCells { width: 1000; height: 32; painted_texts: false; column_widths: [250, 0, 60, 130, 130, 70, 70, 80, 80, 30] }"));
    cells->setProperty("tile", QVariant::fromValue(build_game_tile(0, game_row(1, std::string(200, 'W')), {})));
    const std::pair<const char*, double> expected[] = {
        {"titleCell", 12},       {"platformCell", 262},   {"yearCell", 262},     {"developerCell", 322},
        {"publisherCell", 452},  {"storeCell", 582},      {"installedCell", 652}, {"playTimeCell", 722},
        {"lastPlayedCell", 802}, {"favoriteCell", 882},
    };
    for (const auto& [name, x] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(frame_in(find(cells, name), cells), QRectF(x, 0, find(cells, name)->width(), 32));
    }
    EXPECT_EQ(find(cells, "titleCell")->width(), 250);
    // One line, cut with "…" as the software renderer's drawing cuts it, and read out whole.
    EXPECT_TRUE(find(cells, "titleCell")->property("text").toString().endsWith(QChar(0x2026)));
    EXPECT_EQ(find(cells, "titleCell")->property("lineCount").toInt(), 1);
    QAccessible::setActive(true);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find(cells, "titleCell"))->text(QAccessible::Name),
              QString(200, QLatin1Char('W')));
    // The cut text ends 8 px short of the next column, so that two cells never run together.
    EXPECT_GT(find(cells, "titleCell")->property("contentWidth").toReal(), 200);
    EXPECT_LE(find(cells, "titleCell")->property("contentWidth").toReal(), 250 - 8);
    bool cut = false;
    QMetaObject::invokeMethod(find(cells, "cellsLayout"), "truncated", Q_RETURN_ARG(bool, cut), Q_ARG(int, 0));
    EXPECT_TRUE(cut) << "the software renderer's drawing cuts it too";
}

// With the software renderer the layout item draws the ten texts itself; every pixel must be what
// ten text elements draw, for cut, centred, empty, non-Latin and right-to-left texts and any column
// widths.
TEST_F(GameGridTest, PaintedTableCellsDrawExactlyWhatTextElementsDraw) {
    struct Case {
        const char* name;
        std::optional<GameRow> row;
        std::vector<double> widths;
        double row_width = 1000;
        bool selected = false;
    };
    const auto game = [](std::string title, std::string developer, bool installed, bool favorite) {
        GameRow row = game_row(7, std::move(title));
        row.developer = std::move(developer);
        row.publisher = "Devolver Digital";
        row.store = "steam";
        row.release_year = 2018;
        row.play_minutes = 754;
        row.installed = installed;
        row.favorite = favorite;
        return row;
    };
    const std::vector<double> even = {250, 100, 60, 130, 130, 70, 70, 80, 40, 30};
    const Case cases[] = {
        {"not arrived", std::nullopt, even},
        {"installed favourite", game("Celeste", "Maddy Makes Games", true, true), even},
        {"cut titles and names", game(std::string(120, 'W') + " Edition", "Supergiant Games and Friends", false, false),
         {180.5, 40, 33, 61.25, 45, 12, 9, 80, 80, 30}},
        {"a zero-width column and fractional places", game("Hades", "Supergiant", true, false),
         {250.4, 0, 60.3, 130.7, 130, 70, 70, 80, 80, 29.5}},
        {"columns narrower than an ellipsis", game("Ori", "Moon", false, true), {5, 3, 2, 1, 0, 7, 4, 6, 8, 5}},
        {"non-Latin and accented texts", game("ファイナルファンタジー Ōkami Ünïcödé", "Société Ça Va", true, true),
         {150, 100, 60, 90, 130, 70, 70, 80, 80, 30}},
        {"text one pixel either side of its column", game("Hollow Knight", "Team Cherry", false, false),
         {82, 100, 60, 70, 130, 70, 70, 80, 80, 30}},
        {"right-to-left texts", game("שלום עולם Hebrew", "مرحبا بالعالم Arabic", false, false), even},
        {"right-to-left texts cut short", game("مرحبا بالعالم مرحبا بالعالم مرحبا بالعالم Arabic", "שלום עולם שלום עולם Hebrew", true, false),
         {120, 100, 60, 90, 130, 70, 70, 80, 80, 30}},
        {"columns reaching past the row's end", game("Celeste", "Maddy Makes Games", true, true), even, 640},
        {"the selected row", game("Celeste", "Maddy Makes Games", true, true), even, 1000, true},
        // Glyphs close enough to touch the same pixels, whose blending only the painter knows.
        {"glyphs that share pixels", game("Theft fff TTT __ rt", "Left 4 Dead", false, true), even},
        // A mark that reaches far past the line's start and top, over the letter it marks.
        {"a mark inking far outside its line", game("j\u0489 Theft", "A\u0489 Left 4 Dead", false, true), even},
    };
    QQuickItem* cells = make(QStringLiteral("GameTableCells { width: 1000; height: 32 }"));
    const auto draw = [&](bool painted) {
        cells->setProperty("painted_texts", painted);
        return draw_cells(cells, 32);
    };
    // Over a backdrop the row knows, its texts lie over one known colour (its fill, or the backdrop),
    // and a cell drawn the same way again is copied from what was drawn for it before: each row is
    // drawn three times, and at a fraction of a pixel too.
    struct Place {
        const char* name;
        bool backdrop;
        std::uint64_t index;
        QPointF at;
    };
    const Place places[] = {
        {"over an unknown backdrop", false, 3, {0, 0}},
        {"odd row over a known backdrop", true, 3, {0, 0}},
        {"even row over a known backdrop", true, 4, {0, 0}},
        {"even row between pixels", true, 4, {0.375, 0.5}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        cells->setProperty("backdrop", place.backdrop ? host->color() : QColor(Qt::transparent));
        cells->setPosition(place.at);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QVariantList widths;
            for (double w : c.widths) widths.push_back(w);
            cells->setProperty("column_widths", widths);
            cells->setWidth(c.row_width);
            cells->setProperty("selected", c.selected);
            cells->setProperty("tile", QVariant::fromValue(build_game_tile(place.index, c.row, {})));
            const QImage texts = draw(false);
            for (int time = 1; time <= 3; ++time) EXPECT_TRUE(same_pixels(draw(true), texts)) << "drawn " << time << " times";
            find(cells, "cellsLayout")->setVisible(false);
            EXPECT_NE(draw(true), texts) << "the cells drew no text";
            find(cells, "cellsLayout")->setVisible(true);
        }
    }
}

// A page's titles are laid out on the database thread as it answers; a title cell that shows one of
// them draws it from that layout, and every pixel stays what its text element draws, wherever the
// row lies and whether the title fits its column or not.
TEST_F(GameGridTest, TitlesLaidOutOnAnotherThreadDrawExactlyWhatTextElementsDraw) {
    // Titles no other test lays out, so that none of them is already shaped here.
    const std::vector<std::string> titles = {
        "Prepared Celeste",  "Prepared Grand Theft Auto V", "Prepared Ōkami Ünïcödé Société",
        "Prepared fff TTT rt __", "Prepared Game שלום עולם mixed", "שלום עולם Prepared",
        "Prepared " + std::string(60, 'W') + " Edition",
    };
    std::vector<GameRow> rows;
    for (const std::string& title : titles) rows.push_back(game_row(static_cast<std::int64_t>(rows.size() + 1), title));
    std::shared_ptr<const TableCellTexts::PreparedTitles> prepared;
    std::thread([&] { prepared = TableCellTexts::prepare_titles(rows); }).join();
    ASSERT_NE(prepared, nullptr);
    TableCellTexts::keep_prepared_titles(prepared);

    host->setColor(QColor(0x0f, 0x11, 0x17));
    QQuickItem* cells = make(QStringLiteral("GameTableCells { width: 1000; height: 32; column_widths: [250, 100, 60, 130, 130, 70, 70, 80, 40, 30] }"));
    const auto draw = [&](bool painted) {
        cells->setProperty("painted_texts", painted);
        return draw_cells(cells, 40);
    };
    // Odd rows, filled with their tint, and even ones over the window's colour; an even row between
    // pixels too, where the glyphs lie at other fractions of a pixel.
    struct Place {
        const char* name;
        std::uint64_t index;
        QPointF at;
    };
    const Place places[] = {{"odd row", 3, {0, 0}}, {"even row", 4, {0, 0}}, {"even row between pixels", 4, {0.375, 0.5}}};
    cells->setProperty("backdrop", host->color());
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        cells->setPosition(place.at);
        for (const GameRow& row : rows) {
            SCOPED_TRACE(row.title);
            cells->setProperty("tile", QVariant::fromValue(build_game_tile(place.index, row, {})));
            const QImage painted = draw(true);
            EXPECT_TRUE(same_pixels(painted, draw(false)));
        }
    }
}

// A painted cell drawn again over the one colour of its row is copied from what was drawn for it
// before: where its copy would cover what another cell drew, or reach past its row, it is drawn from
// its glyphs again, and every pixel stays what the glyphs draw over the row's background.
TEST_F(GameGridTest, PaintedCellsCopiedFromEarlierFramesCoverNothingTheirGlyphsWouldNot) {
    GameRow game = game_row(7, "Celeste");
    game.developer = "Maddy Makes Games";
    game.release_year = 2018;
    game.favorite = true;
    struct Case {
        const char* name;
        std::string platform;
        std::vector<double> widths;
        double row_height;
    };
    const Case cases[] = {
        // A one-letter text is never cut: it runs on into the next column, whose text lies over it.
        {"a one-letter text wider than its column", "W", {250, 3, 60, 130, 130, 70, 70, 80, 40, 30}, 32},
        // The texts of a row lower than their line reach over its edges, onto what lies around it.
        {"a row lower than its texts", "PC", {250, 100, 60, 130, 130, 70, 70, 80, 40, 30}, 10},
    };
    // A dark window, over which the odd rows' light tint shows.
    host->setColor(QColor(0x0f, 0x11, 0x17));
    QQuickItem* cells = make(QStringLiteral("GameTableCells { width: 1000; height: 32 }"));
    const auto draw = [&](const QColor& backdrop) {
        cells->setProperty("backdrop", backdrop);
        return draw_cells(cells, 54);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList widths;
        for (double w : c.widths) widths.push_back(w);
        cells->setProperty("column_widths", widths);
        cells->setPosition(QPointF(0, 11));
        cells->setHeight(c.row_height);
        game.platform = c.platform;
        // An odd row, filled with its tint over the window's colour, and an even one over that colour.
        for (const std::uint64_t index : {3, 4}) {
            SCOPED_TRACE(index % 2 ? "odd row" : "even row");
            cells->setProperty("tile", QVariant::fromValue(build_game_tile(index, game, {})));
            const QImage glyphs = draw(Qt::transparent);
            for (int time = 1; time <= 3; ++time) EXPECT_EQ(draw(host->color()), glyphs) << "drawn " << time << " times";
        }
    }
}

// A row that a clipping item hides, wholly or in part (as the list's clip hides the row it lays out
// under the footer over the table's end), draws its painted texts only inside the clip.
TEST_F(GameGridTest, PaintedTableCellsDrawOnlyInsideTheirClip) {
    const QString cells = QStringLiteral(
        "GameTableCells { objectName: '%1'; y: %2; width: 1000; height: 32; column_widths: [250, 100, 60, 130, 130, 70, 70, 80, 80, 30] }\n");
    QQuickItem* root = make(QStringLiteral("Item { width: 1000; height: 300\n Item { width: 1000; height: 100; clip: true\n") +
                            cells.arg(QStringLiteral("inside")).arg(20) + cells.arg(QStringLiteral("partly")).arg(84) +
                            cells.arg(QStringLiteral("outside")).arg(110) + QStringLiteral("} }"));
    GameRow game = game_row(1, "Hollow Knight");
    game.developer = "Team Cherry";
    game.release_year = 2017;
    for (const char* name : {"inside", "partly", "outside"})
        find(root, name)->setProperty("tile", QVariant::fromValue(build_game_tile(0, game, {})));
    QCoreApplication::processEvents();
    const QImage frame = host->grabWindow();
    const QRgb backdrop = frame.pixel(999, 299);
    const auto inked = [&](int from, int to) {
        int pixels = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < 1000; ++x) pixels += frame.pixel(x, y) != backdrop ? 1 : 0;
        return pixels;
    };
    EXPECT_GT(inked(20, 52), 0) << "the row in the clip";
    EXPECT_GT(inked(84, 100), 0) << "the part of the row in the clip";
    EXPECT_EQ(inked(100, 300), 0) << "under the clip";
}

// A right-to-left title starts at its cell's left edge as every title does, and ends, whole or cut
// with "…", at least 8 px short of the Platform column, drawn alike by text elements and painted cells.
TEST_F(GameGridTest, RightToLeftTitlesSitAtTheLeftEdgeAndKeepTheGapBeforeTheNextColumn) {
    QQuickItem* cells = make(QStringLiteral("GameTableCells { width: 1000; height: 32 }"));
    // The first and last columns of the row's top-to-bottom strip [from, to) that hold any text.
    const auto ink = [](const QImage& row, int from, int to) {
        std::pair<int, int> span{-1, -1};
        for (int x = from; x < to; ++x)
            for (int y = 1; y < row.height(); ++y)
                if (row.pixel(x, y) != row.pixel(x, 0)) {
                    if (span.first < 0) span.first = x;
                    span.second = x;
                    break;
                }
        return span;
    };
    struct Case {
        const char* title;
        double width;
        bool cut;
    };
    const Case cases[] = {
        {"שלום עולם Hebrew", 250, false},
        {"مرحبا بالعالم Arabic", 250, false},
        {"مرحبا بالعالم مرحبا بالعالم مرحبا بالعالم Arabic", 120, true},
        {"שלום עולם שלום עולם שלום עולם Hebrew", 120, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        cells->setProperty("column_widths", QVariantList{c.width, 100, 60, 130, 130, 70, 70, 80, 80, 30});
        GameRow row = game_row(7, c.title);
        row.platform = "PC";
        cells->setProperty("tile", QVariant::fromValue(build_game_tile(2, row, {})));
        std::vector<QImage> drawn;
        for (const bool painted : {false, true}) {
            cells->setProperty("painted_texts", painted);
            QCoreApplication::processEvents();
            drawn.push_back(host->grabWindow().copy(0, 0, 1000, 32));
        }
        EXPECT_EQ(drawn[1], drawn[0]) << "the painted cells draw otherwise than the text elements";
        const int column = 12;
        const auto [first, last] = ink(drawn[0], column, column + static_cast<int>(c.width));
        ASSERT_GE(first, 0) << "no title drawn";
        EXPECT_LE(first, column + 2) << "the title does not start at the cell's left edge";
        EXPECT_LT(last, column + c.width - TableCellTexts::END_GAP) << "the title runs into the gap";
        const QStringList shown = find(cells, "cellsLayout")->property("shown_texts").toStringList();
        EXPECT_EQ(shown.value(0).endsWith(QChar(0x2026)), c.cut) << shown.value(0).toStdString();
        if (c.cut) { EXPECT_TRUE(QString::fromUtf8(c.title).startsWith(shown.value(0).chopped(1))); }
    }
}

// Over a backdrop that its host names, an odd row's tint is given as the one opaque colour it blends
// to, which the renderer fills without blending: every pixel must be what the translucent tint over
// that backdrop gives.
TEST_F(GameGridTest, OddRowsOverAKnownBackdropDrawExactlyTheTintOverIt) {
    const QColor tint = QColor::fromRgba(0x07ffffff);
    // Against the raster engine's own blend over a row as wide as a large window, for every level of
    // each channel.
    for (int level = 0; level < 256; ++level) {
        const QColor backdrop(level, 255 - level, (level * 77) % 256);
        QImage row(2560, 1, QImage::Format_RGB32);
        row.fill(backdrop);
        QPainter painter(&row);
        painter.fillRect(row.rect(), tint);
        painter.end();
        const QRgb blended = TableCellTexts::blended(tint, backdrop).rgba();
        int differing = 0;
        for (int x = 0; x < row.width(); ++x) differing += row.pixel(x, 0) != blended ? 1 : 0;
        EXPECT_EQ(differing, 0) << backdrop.name().toStdString();
    }

    QQuickItem* cells = make(QStringLiteral("GameTableCells { width: 1000; height: 32 }"));
    QQuickItem* background = find(cells, "rowBackground");
    const auto draw = [&](std::uint64_t index, const QColor& backdrop) {
        cells->setProperty("tile", QVariant::fromValue(build_game_tile(index, game_row(1, "Halo"), {})));
        cells->setProperty("backdrop", backdrop);
        QCoreApplication::processEvents();
        return host->grabWindow().copy(0, 0, 1000, 32);
    };
    for (const QColor& backdrop : {QColor(0x0f, 0x11, 0x17), QColor(Qt::white), QColor(Qt::black), QColor(131, 7, 250)}) {
        SCOPED_TRACE(backdrop.name().toStdString());
        host->setColor(backdrop);
        const QImage translucent = draw(3, Qt::transparent);
        EXPECT_EQ(background->property("color").value<QColor>(), tint);
        const QImage opaque = draw(3, backdrop);
        EXPECT_EQ(background->property("color").value<QColor>().alpha(), 255) << "one opaque fill";
        EXPECT_EQ(opaque, translucent);
        // Away from the texts, the row shows the tint over the backdrop.
        EXPECT_EQ(opaque.pixel(999, 0), TableCellTexts::blended(tint, backdrop).rgb());
        // An even row's texts lie over the backdrop itself.
        const QImage even_unknown = draw(4, Qt::transparent);
        EXPECT_EQ(draw(4, backdrop), even_unknown) << "an even row";
    }

    // The other rows, and the rows that cannot know what is under them, keep their colours; an odd
    // row over a known backdrop is opaque however its texts are drawn (with a graphics card too, where
    // an opaque row lets the texts of all rows be drawn together).
    struct Case {
        const char* name;
        std::uint64_t index;
        bool selected;
        QColor backdrop;
        bool painted;
        QColor background;
    };
    const QColor window(0x0f, 0x11, 0x17);
    const Case cases[] = {
        {"even row", 4, false, window, true, QColor(0, 0, 0, 0)},
        {"selected odd row", 5, true, window, true, QColor(0x23, 0x27, 0x33)},
        {"a backdrop that is not opaque", 5, false, QColor(15, 17, 23, 128), true, tint},
        {"texts drawn as text elements", 5, false, window, false, TableCellTexts::blended(tint, window)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cells->setProperty("painted_texts", c.painted);
        cells->setProperty("selected", c.selected);
        cells->setProperty("tile", QVariant::fromValue(build_game_tile(c.index, game_row(1, "Halo"), {})));
        cells->setProperty("backdrop", c.backdrop);
        EXPECT_EQ(background->property("color").value<QColor>(), c.background);
    }
}

TEST_F(GameGridTest, TableRowsReportClicksAndContextRequestsWithTheirGameIndex) {
    fill(30, 1);
    QQuickItem* grid = make_grid(QStringLiteral("row_height: 32; table_mode: true"));
    ASSERT_EQ(rows_of(grid).size(), 30u);
    struct Case {
        const char* name;
        std::function<void()> gesture;
        std::vector<std::string> expected;
    };
    const QPoint row1(100, 48);
    const QPoint row5(100, 176);
    const Case cases[] = {
        {"left click", [&] { QTest::mouseClick(host, Qt::LeftButton, {}, row1); }, {"clicked(1)"}},
        {"double click", [&] { QTest::mouseDClick(host, Qt::LeftButton, {}, row1); }, {"clicked(1)", "clicked(1)"}},
        {"left press, release on another row",
         [&] {
             QTest::mousePress(host, Qt::LeftButton, {}, row1);
             QTest::mouseRelease(host, Qt::LeftButton, {}, row5);
         },
         {}},
        {"right press, release on another row",
         [&] {
             QTest::mousePress(host, Qt::RightButton, {}, row5);
             QTest::mouseRelease(host, Qt::RightButton, {}, row1);
         },
         {"menu(5)"}},
        {"middle click", [&] { QTest::mouseClick(host, Qt::MiddleButton, {}, row1); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls().clear();
        c.gesture();
        EXPECT_EQ(calls(), c.expected);
    }
}

TEST_F(GameGridTest, TableRowsFollowTheSelectionAndTheirGamesData) {
    fill(8, 1);
    props.set_view_game_count(8);
    QQuickItem* grid = make_grid(QStringLiteral("row_height: 32; table_mode: true"));
    const auto selected = [&] {
        std::vector<int> rows;
        for (const auto& [index, row] : rows_of(grid))
            if (find(row, "rowBackground")->parentItem()->property("selected").toBool()) rows.push_back(index);
        return rows;
    };
    EXPECT_EQ(selected(), std::vector<int>{0});
    props.set_details_game_index(5);
    EXPECT_EQ(selected(), std::vector<int>{5});
    props.set_details_game_index(2);
    EXPECT_EQ(selected(), std::vector<int>{2});
    props.set_home_row_focus(0);
    EXPECT_TRUE(selected().empty());

    // A changed record of the row's game updates the row in place.
    QQuickItem* row3 = rows_of(grid).at(3);
    QQuickItem* cells = find(row3, "cellsLayout");
    std::vector<GameRow> renamed;
    for (std::int64_t id = 1; id <= 8; ++id) renamed.push_back(game_row(id, id == 4 ? "Renamed" : "Game"));
    grid_model_apply_page(model, 0, std::move(renamed), {0, 1});
    EXPECT_EQ(find(row3, "cellsLayout"), cells);
    EXPECT_EQ(cells->property("texts").toStringList().value(0), QStringLiteral("Renamed"));

    // Play mode swaps every table row for a strip.
    grid->setProperty("table_mode", false);
    EXPECT_TRUE(find_all(grid, "cellsLayout").empty());
    EXPECT_FALSE(find_all(grid, "tileBody").empty());
}

TEST(CssGradientLine, RunsThroughTheCentreAlongTheAngle) {
    struct Case {
        double degrees, width, height;
        QPointF start, end;
    };
    const Case cases[] = {
        {125, 1, 1, {-0.0704, 0.1006}, {1.0704, 0.8994}},
        {0, 200, 100, {100, 100}, {100, 0}},
        {90, 200, 100, {0, 50}, {200, 50}},
        {180, 200, 100, {100, 0}, {100, 100}},
        {270, 200, 100, {200, 50}, {0, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const GradientLine line = css_gradient_line(c.degrees, c.width, c.height);
        EXPECT_NEAR(line.start.x(), c.start.x(), 1e-4);
        EXPECT_NEAR(line.start.y(), c.start.y(), 1e-4);
        EXPECT_NEAR(line.end.x(), c.end.x(), 1e-4);
        EXPECT_NEAR(line.end.y(), c.end.y(), 1e-4);
    }
}

TEST_F(GameGridTest, TilesPlaceTheCoverBoxAndFrameByStyle) {
    struct Case {
        int style;
        double w, h;
        QRectF box;
        QColor frame;
        double radius;
    };
    const Case cases[] = {
        {0, 216, 324, {0, 0, 216, 324}, QColor(0x23, 0x27, 0x33), 0},
        {1, 340, 340 * 215.0 / 460, {0, 0, 340, 340 * 215.0 / 460}, QColor(0x23, 0x27, 0x33), 0},
        {2, 270, 237.68, {27.3, 4, 238.7, 229.68}, QColor(0x14, 0x16, 0x1c), 3},
        {3, 216, 304, {16.96, 4, 191.04, 296}, QColor(0x15, 0x17, 0x1c), 6},
        {4, 200, 300, {4, 31, 192, 265}, QColor(0xe9, 0xea, 0xee), 6},
        {5, 200, 300, {20, 72, 160, 204}, QColor(0x8c, 0x90, 0x99), 8},
        {6, 200, 300, {0, 0, 184, 300}, QColor(0x23, 0x27, 0x33), 0},
    };
    fill(3, 3);
    QQuickItem* grid = make_grid(QStringLiteral("table_mode: false"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        grid->setProperty("art_style", c.style);
        grid->setProperty("tile_width", c.w);
        grid->setProperty("cover_height", c.h);
        grid->setProperty("row_height", c.h + 16);
        const std::vector<QQuickItem*> tiles = tiles_of(rows_of(grid).at(0));
        ASSERT_EQ(tiles.size(), 3u);
        QQuickItem* frame = find(tiles[0], "coverFrame");
        EXPECT_EQ(frame->property("color").value<QColor>(), c.frame);
        EXPECT_EQ(frame->property("radius").toReal(), c.radius);
        expect_rect(frame_in(frame, tiles[0]), {0, 0, c.w, c.h});
        expect_rect(frame_in(find(tiles[0], "coverBox"), frame), c.box);
        EXPECT_EQ(tiles[1]->x(), 8 + c.w + 28);
        // Game 0 has a cover; game 1 has none and shows its title instead.
        EXPECT_TRUE(find(tiles[0], "coverBox")->isVisible());
        EXPECT_FALSE(find(tiles[0], "placeholderTitle")->isVisible());
        EXPECT_FALSE(find(tiles[1], "coverBox")->isVisible());
        EXPECT_TRUE(find(tiles[1], "placeholderTitle")->isVisible());
        EXPECT_EQ(find(tiles[1], "placeholderTitle")->property("text").toString(), QStringLiteral("Game 1"));
        EXPECT_EQ(find(tiles[1], "placeholderTitle")->property("color").value<QColor>(),
                  c.style == 4 ? QColor(0x33, 0x36, 0x3d) : MUTED);
    }
    // The shelf shows neither cover nor title: the frame is the game's colour.
    grid->setProperty("art_style", 7);
    const std::vector<QQuickItem*> tiles = tiles_of(rows_of(grid).at(0));
    EXPECT_FALSE(find(tiles[0], "coverBox")->isVisible());
    EXPECT_FALSE(find(tiles[1], "placeholderTitle")->isVisible());
    EXPECT_EQ(find(tiles[1], "coverFrame")->property("color").value<QColor>(), QColor(0x3c, 0x40, 0x4a));
    EXPECT_EQ(find(tiles[1], "coverFrame")->property("radius").toReal(), 3);
}

TEST_F(GameGridTest, APlaceholderTitleWithAWordWiderThanItsTileShowsWhole) {
    // Game 1 has no cover.
    fill(2, 2, [](std::uint64_t i, GameRow& row) {
        if (i == 1) row.title = "Sm\u00f6rg\u00e5sbordsmeisterschaftsspiel";
    });
    QQuickItem* grid = make_grid(QStringLiteral("table_mode: false; tile_width: 100; cover_height: 150; row_height: 166"));
    QQuickItem* title = find(tiles_of(rows_of(grid).at(0)).at(1), "placeholderTitle");
    ASSERT_TRUE(title->isVisible());
    EXPECT_LE(title->property("contentWidth").toReal(), title->width());
}


// A person's steps on a long library, with the model's moves made at once and in order: Manage, Play
// and back, a search of a few games cleared again (the rows reset, their pages not yet come), Play,
// a jump to the end, and the last pages arriving. The row items the jump hands the last rows kept
// their tiles' sizes from far up the list, and each tile without a cover draws its title's letters
// in the window's picture once its row has come.
TEST_F(GameGridTest, PlaceholderTitlesDrawInRowItemsReusedAtTheEndAfterAClearedSearch) {
    const int games = 3000, columns = 5;
    props.set_play_mode(false);
    fill(games, columns);
    props.set_view_game_count(games);
    QQuickItem* grid = make_grid(QStringLiteral("tile_width: MainWindow.play_mode ? 150 : 984; cover_height: MainWindow.play_mode ? 225 : 1400;"
                                                " row_height: MainWindow.play_mode ? 241 : 32; tile_spacing: 28"));
    // The tiles in view, whole, that show a title in place of a cover, and those of them that the
    // picture shows no letters for.
    const auto untitled = [&](int& titled) {
        const QImage picture = host->grabWindow();
        std::vector<std::string> blank;
        titled = 0;
        for (const auto& [index, row] : rows_of(grid))
            for (QQuickItem* tile : tiles_of(row)) {
                QQuickItem* title = find(tile, "placeholderTitle");
                const QRectF area = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
                if (!title->isVisible() || title->property("text").toString().isEmpty() ||
                    !QRectF(picture.rect()).contains(area))
                    continue;
                ++titled;
                if (::velto::testing::ink_in(picture, area, host->devicePixelRatio()) < 40)
                    blank.push_back(title->property("text").toString().toStdString());
            }
        return blank;
    };
    int titled = 0;
    props.set_play_mode(true);
    layout(grid);
    EXPECT_EQ(untitled(titled), std::vector<std::string>{}) << "the first Play view";
    EXPECT_GT(titled, 0);
    props.set_play_mode(false);
    layout(grid);
    grid_model_set_ids(model, std::make_shared<std::vector<std::int64_t>>(std::vector<std::int64_t>{7, 8, 9}), 3, 2, 1);
    layout(grid);
    auto all = std::make_shared<std::vector<std::int64_t>>(static_cast<std::size_t>(games));
    std::iota(all->begin(), all->end(), 1);
    grid_model_set_ids(model, all, games, 3, 1);
    layout(grid);
    // Play at the top, its rows drawn before they come; then End.
    props.set_play_mode(true);
    grid_model_set_columns(model, columns);
    layout(grid);
    props.set_grid_viewport_y(-(games / columns) * 241.0 + 1000);
    layout(grid);
    const std::uint64_t pages = (games + PAGE - 1) / PAGE;
    for (std::uint64_t page = pages - 3; page < pages; ++page) {
        std::vector<GameRow> rows;
        for (std::uint64_t i = page * PAGE; i < std::min<std::uint64_t>(games, (page + 1) * PAGE); ++i)
            rows.push_back(game_row((*all)[i], "Game " + std::to_string(i)));
        grid_model_apply_page(model, page, std::move(rows), {pages - 3, pages});
    }
    layout(grid);
    EXPECT_EQ(untitled(titled), std::vector<std::string>{}) << "the last rows";
    EXPECT_GT(titled, 0);
}

TEST_F(GameGridTest, APlaceholderTitleLongerThanItsTileStaysInsideIt) {
    // Game 1 has no cover, and a title of more lines than its tile holds.
    fill(2, 2, [](std::uint64_t i, GameRow& row) {
        if (i == 1)
            for (int word = 0; word < 40; ++word) row.title += word == 0 ? "Long" : " Long";
    });
    QQuickItem* grid = make_grid(QStringLiteral("table_mode: false; tile_width: 100; cover_height: 150; row_height: 166"));
    QQuickItem* title = find(tiles_of(rows_of(grid).at(0)).at(1), "placeholderTitle");
    ASSERT_TRUE(title->isVisible());
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_LE(title->property("contentHeight").toReal(), title->height());
    EXPECT_LE(title->property("contentWidth").toReal(), title->width());
}

TEST_F(GameGridTest, TheSelectedTileIsRingedAndGlidesToItsZoom) {
    fill(3, 3);
    QQuickItem* grid = make_grid(QStringLiteral("table_mode: false; tile_width: 200; cover_height: 300; row_height: 316; selected_index: -1"));
    const std::vector<QQuickItem*> tiles = tiles_of(rows_of(grid).at(0));
    const auto zoom = [&](int i) { return tiles[static_cast<std::size_t>(i)]->property("zoom").toReal(); };
    const auto ring = [&](int i) { return ring_of(tiles[static_cast<std::size_t>(i)])->isVisible(); };
    EXPECT_FALSE(ring(0) || ring(1) || ring(2));

    grid->setProperty("selected_index", 1);
    EXPECT_TRUE(ring(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return zoom(1) > 1.0 && zoom(1) < 1.04; }, 1000));  // mid-glide
    EXPECT_TRUE(QTest::qWaitFor([&] { return zoom(1) == 1.04; }, 1000));
    expect_rect(frame_in(ring_of(tiles[1]), tiles[1]), {-5, -5, 210, 310});

    globals->set_reduced_motion(true);
    grid->setProperty("selected_index", 2);
    EXPECT_EQ(zoom(1), 1.0);
    EXPECT_EQ(zoom(2), 1.04);
    EXPECT_FALSE(ring(1));

    // With captions the selected tile keeps its size but still has the ring.
    grid->setProperty("show_captions", true);
    EXPECT_EQ(zoom(2), 1.0);
    EXPECT_TRUE(ring(2));
}

TEST_F(GameGridTest, TilesTakeClicksOverTheirWholeHeightButNotInTheGaps) {
    fill(3, 3);
    make_grid(QStringLiteral("table_mode: false; tile_width: 200; cover_height: 300; row_height: 360; selected_index: -1"));
    struct Case {
        const char* name;
        Qt::MouseButton button;
        QPoint at;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"on the cover", Qt::LeftButton, {100, 150}, {"clicked(0)"}},
        {"below the cover", Qt::LeftButton, {236 + 100, 8 + 300 + 30}, {"clicked(1)"}},
        {"between two tiles", Qt::LeftButton, {8 + 200 + 14, 150}, {}},
        {"above the tile", Qt::LeftButton, {100, 4}, {}},
        {"right button", Qt::RightButton, {464 + 100, 150}, {"menu(2)"}},
        {"middle button", Qt::MiddleButton, {100, 150}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls().clear();
        QTest::mouseClick(host, c.button, {}, c.at);
        EXPECT_EQ(calls(), c.expected);
    }
}

TEST_F(GameGridTest, EachStyleCarriesOnlyItsOwnDecorationsAtTheirMeasures) {
    fill(2, 2);
    QQuickItem* grid = make_grid(QStringLiteral("table_mode: false"));
    const char* decorations[] = {"jewelCase", "dvdCase", "handheldCase", "cartridge", "bigBox", "plasticSheen", "bigBoxOverlay", "shelfSpine"};
    const std::map<int, std::set<std::string>> present = {
        {0, {}}, {1, {}}, {2, {"jewelCase", "plasticSheen"}}, {3, {"dvdCase", "plasticSheen"}}, {4, {"handheldCase"}},
        {5, {"cartridge"}}, {6, {"bigBox", "bigBoxOverlay"}}, {7, {"shelfSpine"}},
    };
    const auto tile = [&] { return tiles_of(rows_of(grid).at(0)).at(0); };
    const auto set = [&](int style, double w, double h) {
        grid->setProperty("art_style", style);
        grid->setProperty("tile_width", w);
        grid->setProperty("cover_height", h);
        grid->setProperty("row_height", h + 16);
    };
    for (const auto& [style, names] : present) {
        SCOPED_TRACE(style);
        set(style, 200, 300);
        for (const char* name : decorations) EXPECT_EQ(find_all(tile(), name).size(), names.contains(name) ? 1u : 0u) << name;
    }

    set(2, 270, 237.68);
    QQuickItem* frame = find(tile(), "coverFrame");
    expect_rect(frame_in(find(tile(), "spine"), frame), {0, 0, 24.3, 237.68});
    EXPECT_EQ(find(tile(), "spine")->property("radius").toReal(), 3);
    expect_rect(frame_in(find(tile(), "sheen"), frame), {0, 0, 270, 237.68});
    EXPECT_EQ(find(tile(), "sheen")->property("radius").toReal(), 3);
    EXPECT_EQ(find(tile(), "sheen")->property("angle").toReal(), 125);

    set(2, 2000.0 / 9, 200);  // a 20 px spine
    QQuickItem* spine = find(tile(), "spine");
    std::vector<QQuickItem*> lines;
    for (QQuickItem* child : spine->childItems())
        if (child->height() == 1) lines.push_back(child);
    ASSERT_EQ(lines.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) expect_rect(frame_in(lines[i], spine), {6, 20 + 26.0 * static_cast<double>(i), 8, 1});

    set(3, 216, 304);
    expect_rect(frame_in(find(tile(), "spine"), frame), {0, 0, 12.96, 304});
    EXPECT_EQ(find(tile(), "spine")->property("radius").toReal(), 6);
    EXPECT_EQ(find(tile(), "sheen")->property("radius").toReal(), 6);

    set(4, 200, 300);
    expect_rect(frame_in(find(tile(), "caseBand"), frame), {0, 0, 200, 27});
    expect_rect(frame_in(find(tile(), "bandLine"), find(tile(), "caseBand")), {16, 11.34, 60, 2});

    for (const auto& [w, h, x, width, ys] : std::vector<std::tuple<double, double, double, double, std::vector<double>>>{
             {200, 300, 36, 128, {15, 28.2, 41.4}}, {230, 257.6, 41.4, 147.2, {12.88, 24.2144, 35.5488}}}) {
        SCOPED_TRACE(w);
        set(5, w, h);
        QQuickItem* area = find(tile(), "grooveArea");
        ASSERT_EQ(area->childItems().size(), 4u);  // the repeater and its three grooves
        std::vector<QQuickItem*> grooves;
        for (QQuickItem* child : area->childItems())
            if (child->height() == 3) grooves.push_back(child);
        ASSERT_EQ(grooves.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) expect_rect(frame_in(grooves[i], area), {x, ys[i], width, 3});
    }

    set(6, 200, 300);
    expect_rect(frame_in(find(tile(), "sideShade"), frame), {184, 0, 16, 300});
    expect_rect(frame_in(find(tile(), "frontSheen"), frame), {0, 0, 184, 300});

    set(7, 56, 300);
    QQuickItem* box = find(tile(), "titleBox");
    expect_rect({box->position(), box->size()}, {-110, 122, 276, 56});
    expect_rect(box->mapRectToItem(frame, QRectF(0, 0, box->width(), box->height())), {0, 12, 56, 276});
    EXPECT_EQ(find(tile(), "spineTitle")->property("font").value<QFont>().pixelSize(), 16);
    EXPECT_EQ(find(tile(), "favoriteStar")->x(), 22);
}

TEST_F(GameGridTest, ShelfPlanksSpanTheirRowsGamesCappedByTheView) {
    fill(21, 16);  // a full row of 16 and a last row of 5
    QQuickItem* grid = make_grid(QStringLiteral("table_mode: false; art_style: 7; tile_width: 56; cover_height: 300;"
                                                " tile_spacing: 4; side_padding: 8; row_height: 316"));
    const auto plank = [&](int row) { return frame_in(find(rows_of(grid).at(row), "plank"), rows_of(grid).at(row)); };
    EXPECT_EQ(plank(0), QRectF(2, 306, 972, 10));
    EXPECT_EQ(plank(1), QRectF(2, 306, 312, 10));
    grid->setWidth(974);
    EXPECT_EQ(plank(0).width(), 970);

    // Only the Shelf style in Play mode has planks.
    grid->setProperty("table_mode", true);
    EXPECT_TRUE(find_all(grid, "plank").empty());
    grid->setProperty("table_mode", false);
    EXPECT_EQ(find_all(grid, "plank").size(), 2u);
    grid->setProperty("art_style", 6);
    EXPECT_TRUE(find_all(grid, "plank").empty());
}

TEST_F(GameGridTest, CaptionsSitUnderTheCoverAndBrightenTheSelectedTitle) {
    fill(2, 2, [](std::uint64_t i, GameRow& row) {
        if (i == 1) {
            row.title = std::string(80, 'M');
            row.release_year.reset();
        }
    });
    QQuickItem* grid = make_grid(QStringLiteral("table_mode: false; tile_width: 216; cover_height: 324; row_height: 384;"
                                                " show_captions: true; selected_index: 0"));
    const std::vector<QQuickItem*> tiles = tiles_of(rows_of(grid).at(0));
    QQuickItem* title0 = find(tiles[0], "captionTitle");
    QQuickItem* title1 = find(tiles[1], "captionTitle");
    EXPECT_EQ(frame_in(title0->parentItem(), find(tiles[0], "tileBody")), QRectF(0, 332, 216, 38));
    EXPECT_EQ(title0->property("color").value<QColor>(), TEXT);
    EXPECT_EQ(title1->property("color").value<QColor>(), MUTED);
    EXPECT_TRUE(title1->property("truncated").toBool());
    EXPECT_EQ(title1->property("lineCount").toInt(), 1);
    EXPECT_EQ(find(tiles[1], "captionSubtitle")->property("text").toString(), QStringLiteral("PC · Unknown year"));
    grid->setProperty("selected_index", 1);
    EXPECT_EQ(title0->property("color").value<QColor>(), MUTED);
    EXPECT_EQ(title1->property("color").value<QColor>(), TEXT);
    grid->setProperty("cover_height", 200);
    EXPECT_EQ(title0->parentItem()->y(), 208);
    grid->setProperty("show_captions", false);
    EXPECT_TRUE(find_all(grid, "captionTitle").empty());
}

TEST_F(GameGridTest, TheSelectedGameTakesTheAccessibilityFocus) {
    fill(4, 4);
    QQuickItem* grid = make_grid(QStringLiteral("table_mode: false; tile_width: 200; cover_height: 300; row_height: 316; selected_index: 0"));
    // The focus event reaches assistive technology only where the platform has a bridge for it; the
    // signal beside it shows each move here.
    const int type = qmlTypeId("Velto", 1, 0, "AccessibleFocus");
    auto* announcer = engine->singletonInstance<AccessibleFocus*>(type);
    ASSERT_NE(announcer, nullptr);
    std::vector<QObject*> moves;
    QObject::connect(announcer, &AccessibleFocus::focus_moved, [&](QQuickItem* item) { moves.push_back(item); });
    const std::vector<QQuickItem*> tiles = tiles_of(rows_of(grid).at(0));
    grid->setProperty("selected_index", 2);
    QQuickItem* body = find(tiles[2], "tileBody");
    EXPECT_EQ(moves, std::vector<QObject*>{body});
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(body);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_TRUE(item->state().focused);
    EXPECT_TRUE(item->state().selected);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("Game 2, PC · 2002, not installed"));

    grid_model_set_columns(model, 1);  // a Manage row holds one game
    grid->setProperty("table_mode", true);
    grid->setProperty("row_height", 32);
    layout(grid);
    moves.clear();
    grid->setProperty("selected_index", 1);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], find(rows_of(grid).at(1), "rowBackground")->parentItem());
}

}  // namespace
}  // namespace velto::ui
