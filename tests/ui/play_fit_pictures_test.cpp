// Play mode, the details screen, the menu overlay and the on-screen keyboard in every window size from
// the smallest the window allows to 2560 × 1440, and at 3840 × 2160 with a scale factor of 2: each is
// grabbed to a picture for people to look at, and at 640 × 420 and 1280 × 720 each is walked with the
// controller's moves, checking after every move that the focused item and every control that shows
// lie inside the window, uncut and with nothing drawn over them; a screen left open through a resize
// fits the new size; the wheel slides the home cards.
#include "window_checks.hpp"
#include "window_pictures.hpp"

#include "screens/dispatcher.hpp"
#include "storage/library.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_metrics.hpp"
#include "ui/visible_range.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace velto::testing {
namespace {

using input::Action;

void act(Action action) {
    ui::with_ui_state([&](ui::UiState& s) { screens::dispatch_input_action(s, action); });
}


class PlayFit : public ::testing::Test {
protected:
    void SetUp() override {
        QAccessible::setActive(true);
        auto started = PictureSession::start({.games = 300, .play = true});
        ASSERT_TRUE(started.has_value()) << started.error();
        session = std::move(*started);
        ASSERT_TRUE(session->wait_for_library());
        ASSERT_TRUE(session->settle_until([&] { return session->state().home_rows_visible(); }));
    }

    QQuickWindow& window() { return session->window().quick_window(); }

    /// Makes the move and lets the window follow it: the focus and the controls must end up inside.
    void move(Action action, const std::string& what) {
        SCOPED_TRACE(what);
        act(action);
        session->settle_until([&] { return static_cast<bool>(focus_inside(window())); }, std::chrono::seconds(3));
        EXPECT_TRUE(focus_inside(window()));
        EXPECT_TRUE(controls_inside(window()));
        EXPECT_TRUE(controls_uncovered(window()));
        EXPECT_EQ(bare_ellipses(window()), std::vector<std::string>{});
        EXPECT_EQ(wider_than_their_view(window()), std::vector<std::string>{});
    }

    void moves(Action action, int times, const std::string& what) {
        for (int i = 0; i < times; ++i) move(action, fmt::format("{} {}", what, i + 1));
    }

    void open(Action action, const std::function<bool()>& shows) {
        act(action);
        ASSERT_TRUE(session->settle_until(shows));
        session->settle();
    }

    void close(const std::function<bool()>& shows) {
        act(Action::Back);
        ASSERT_TRUE(session->settle_until([&] { return !shows(); }));
        session->settle();
    }

    bool details() { return session->state().details_open(); }
    bool menu() { return session->state().menu_open(); }
    bool keyboard() { return session->state().keyboard_open(); }

    void save(const std::string& name, QSize size) {
        SCOPED_TRACE(name);
        auto saved = session->save(name, size);
        ASSERT_TRUE(saved.has_value()) << saved.error();
    }

    /// Pictures of the four screens at this size, with the focus on the grid's second game.
    void pictures(QSize size) {
        // Named by the picture's own size, so the scaled run does not overwrite the 1920 × 1080 one.
        const QSize drawn = size * window().devicePixelRatio();
        const std::string at = fmt::format("{}x{}", drawn.width(), drawn.height());
        session->resize(size);
        act(Action::First);
        act(Action::Right);
        session->settle();
        save("fit-play-" + at, size);
        open(Action::Details, [&] { return details(); });
        save("fit-details-" + at, size);
        close([&] { return details(); });
        open(Action::Quick, [&] { return menu(); });
        save("fit-menu-" + at, size);
        close([&] { return menu(); });
        open(Action::Search, [&] { return keyboard(); });
        save("fit-keyboard-" + at, size);
        close([&] { return keyboard(); });
    }

    std::unique_ptr<PictureSession> session;
};

TEST_F(PlayFit, PicturesAtEveryWindowSize) {
    for (const QSize size : {QSize(640, 420), QSize(1280, 720), QSize(1366, 768), QSize(1920, 1080), QSize(2560, 1440)})
        pictures(size);
}

// Runs in its own process with QT_SCALE_FACTOR=2 (see CMakeLists.txt): a 4K screen shows the window
// as 1920 × 1080 logical pixels, drawn at twice the density.
TEST_F(PlayFit, At3840x2160WithAScaleFactorOf2) {
    // In the suite's own run it has no factor to run with; its own process must draw at twice the size.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != QLatin1String("2")) GTEST_SKIP() << "runs with QT_SCALE_FACTOR=2";
    ASSERT_EQ(window().devicePixelRatio(), 2);
    pictures({1920, 1080});
    EXPECT_EQ(window().width(), 1920);
}

TEST_F(PlayFit, EveryMoveKeepsTheFocusAndTheControlsInTheWindow) {
    for (const QSize size : {QSize(640, 420), QSize(1280, 720)}) {
        SCOPED_TRACE(fmt::format("{}x{}", size.width(), size.height()));
        session->resize(size);
        act(Action::First);
        session->settle();
        EXPECT_TRUE(controls_inside(window()));
        EXPECT_TRUE(controls_uncovered(window()));

        // Along the first rows, down the grid and up again into the home row, along all its cards.
        moves(Action::Right, 12, "right along the grid");
        moves(Action::Down, 3, "down the grid");
        moves(Action::Up, 4, "up to the home row");
        ASSERT_GE(session->state().home_row_focus(), 0);
        moves(Action::Right, 10, "right along the home row");
        moves(Action::Left, 10, "left along the home row");
        moves(Action::Down, 1, "back down to the grid");
        // Tab and Shift+Tab step through the platforms; each new grid keeps its selection in view.
        moves(Action::NextTab, 2, "Tab to the next platform");
        moves(Action::Down, 2, "down that platform's grid");
        moves(Action::PreviousTab, 2, "Shift+Tab back");

        open(Action::Details, [&] { return details(); });
        EXPECT_TRUE(focus_inside(window()));
        EXPECT_TRUE(controls_inside(window()));
        EXPECT_TRUE(controls_uncovered(window()));
        const int actions = static_cast<int>(session->state().details_actions()->rowCount());
        moves(Action::Right, actions, "right along the details buttons");
        moves(Action::Down, 4, "down the details text");
        moves(Action::Left, actions, "left along the details buttons");
        close([&] { return details(); });

        open(Action::Quick, [&] { return menu(); });
        EXPECT_TRUE(focus_inside(window()));
        moves(Action::Down, 14, "down the menu");
        moves(Action::Up, 14, "up the menu");
        close([&] { return menu(); });

        open(Action::Search, [&] { return keyboard(); });
        EXPECT_TRUE(focus_inside(window()));
        EXPECT_TRUE(controls_inside(window()));
        EXPECT_TRUE(controls_uncovered(window()));
        moves(Action::Right, 11, "right along the keys");
        moves(Action::Down, 5, "down the keys");
        close([&] { return keyboard(); });
    }
}

// A screen left open while the window changes size fits the new size: the menu shows the rows that
// fit around its focus, and the focus stays in view on every screen.
TEST_F(PlayFit, AnOpenScreenFollowsAResize) {
    const struct {
        const char* name;
        Action opens;
        std::function<bool()> shows;
        Action moves;
        int times;
    } screens[] = {
        {"a game's menu, on its last row", Action::Quick, [this] { return menu(); }, Action::Down, 14},
        {"the filters, on their last row", Action::Filter, [this] { return menu(); }, Action::Down, 14},
        {"the details screen, on its last button", Action::Details, [this] { return details(); }, Action::Right, 8},
        {"the keyboard, on its last row", Action::Search, [this] { return keyboard(); }, Action::Down, 6},
    };
    for (const auto& screen : screens) {
        for (const auto& [from, to] : {std::pair{QSize(1280, 720), QSize(640, 420)}, std::pair{QSize(640, 420), QSize(1280, 720)}, std::pair{QSize(1366, 770), QSize(1366, 700)}}) {
            SCOPED_TRACE(fmt::format("{} from {}x{} to {}x{}", screen.name, from.width(), from.height(), to.width(), to.height()));
            session->resize(from);
            open(screen.opens, screen.shows);
            for (int i = 0; i < screen.times; ++i) act(screen.moves);
            session->settle();
            session->resize(to);
            // The screen refits on the frame after the resize; on a loaded machine that can take a while.
            session->settle_until([&] {
                return focus_inside(window()) && controls_inside(window()) && controls_uncovered(window()) && texts_inside_card(window());
            }, std::chrono::seconds(10));
            EXPECT_TRUE(focus_inside(window()));
            EXPECT_TRUE(controls_inside(window()));
            EXPECT_TRUE(controls_uncovered(window()));
            EXPECT_TRUE(texts_inside_card(window()));
            close(screen.shows);
        }
    }
}

// In a window too narrow for the home cards, the wheel over them slides the strip a card a notch,
// as far as the last card and back to the first; a move of the focus brings the focused card back.
TEST_F(PlayFit, TheWheelSlidesTheHomeCards) {
    session->resize({960, 720});
    QQuickItem* view = descendant(window().contentItem(), QStringLiteral("playHomeView"));
    QQuickItem* strip = descendant(window().contentItem(), QStringLiteral("playHomeCards"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(strip, nullptr);
    const double step = 116 * strip->scale();
    const double start = strip->x();
    const auto card_right = [&](int card) { return strip->mapToItem(view, QPointF(card * 116 + 100, 0)).x(); };
    const int cards = session->state().recent_games()->rowCount();
    ASSERT_GT(card_right(cards - 1), view->width()) << "the cards fit; the test needs a row that overflows";
    const auto turn = [&](int notches) {
        const QPointF at = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent wheel(at, window().mapToGlobal(at.toPoint()), QPoint(), QPoint(0, notches > 0 ? -120 : 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&window(), &wheel);
        }
        session->settle(std::chrono::milliseconds(50));
    };

    turn(1);
    EXPECT_NEAR(strip->x(), start - step, 0.5) << "a notch down slides the strip a card on";
    turn(2 * cards);
    EXPECT_LE(card_right(cards - 1), view->width()) << "the last card comes into view";
    EXPECT_GE(card_right(cards - 1), view->width() - step) << "and the strip stops there";
    const double end = strip->x();
    turn(-1);
    EXPECT_GT(strip->x(), end + 0.5) << "a notch up from the end moves the strip back at once";
    turn(-2 * cards);
    EXPECT_NEAR(strip->x(), start, 0.5) << "back to the first card, and no further";

    turn(cards);
    act(Action::First);
    act(Action::Up);
    ASSERT_TRUE(session->settle_until([&] { return session->state().home_row_focus() == 0; }));
    EXPECT_NEAR(strip->x(), start, 0.5) << "the focus on the first card brings it back";
}

// A description far longer than the panel of a 640 × 420 window: Down brings its last line into
// view, through the description and then the texts above the buttons, and Up goes back to the
// title; the wheel over the description does the same, handing on what the description cannot take.
TEST(PlayFitDetails, ALongTextScrollsIntoViewByKeysAndByTheWheel) {
    auto started = PictureSession::start(
        {.games = 30, .play = true, .prepare = [](const std::filesystem::path& dir) -> std::expected<void, std::string> {
             auto conn = storage::open_library_db(dir / storage::LIBRARY_FILE_NAME);
             if (!conn) return std::unexpected(conn.error().message);
             std::string text;
             for (int line = 1; line <= 40; ++line) text += fmt::format("Sentence {} of a description that runs on. ", line);
             if (auto done = conn->execute("UPDATE games SET description = ?", text); !done)
                 return std::unexpected(done.error().message);
             return {};
         }});
    ASSERT_TRUE(started.has_value()) << started.error();
    PictureSession& session = **started;
    ASSERT_TRUE(session.wait_for_library());
    session.resize({640, 420});
    act(Action::First);
    act(Action::Details);
    ASSERT_TRUE(session.settle_until([&] { return session.state().details_open(); }));
    session.settle();
    QQuickItem* root = session.window().quick_window().contentItem();
    QQuickItem* title = descendant(root, QStringLiteral("detailsTitle"));
    QQuickItem* description = descendant(root, QStringLiteral("detailsDescription"));
    QQuickItem* area = descendant(root, QStringLiteral("detailsDescriptionArea"));
    ASSERT_TRUE(title && description && area);
    const auto whole = [](QQuickItem* item) {
        const Shown s = shown(item);
        return s.visible.top() <= s.rect.top() + 0.5 && s.visible.bottom() >= s.rect.bottom() - 0.5;
    };
    const auto last_line_shows = [&] {
        const Shown s = shown(description);
        return !s.visible.isEmpty() && s.visible.bottom() >= s.rect.bottom() - 0.5;
    };
    ASSERT_TRUE(whole(title));
    ASSERT_FALSE(last_line_shows()) << "the description fits; the test needs one that does not";

    const auto press_until = [&](Action action, const std::function<bool()>& done) {
        for (int i = 0; i < 100 && !done(); ++i) {
            act(action);
            session.settle(std::chrono::milliseconds(20));
        }
        return done();
    };
    EXPECT_TRUE(press_until(Action::Down, last_line_shows)) << "Down reaches the description's last line";
    EXPECT_FALSE(whole(title)) << "the texts above the buttons scrolled too";
    EXPECT_TRUE(press_until(Action::Up, [&] { return whole(title); })) << "Up goes back to the title";

    QElapsedTimer clock;
    clock.start();
    const auto turn_until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 100 && !done(); ++i) {
            // Over the middle of what shows of the description, wherever the texts have moved it.
            const QPointF at = shown(area).visible.center();
            QWheelEvent wheel(at, session.window().quick_window().mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // The list reads the notches' pace from their times, as a person's wheel gives them.
            wheel.setTimestamp(static_cast<quint64>(clock.elapsed()));
            QCoreApplication::sendEvent(&session.window().quick_window(), &wheel);
            session.settle(std::chrono::milliseconds(50));
        }
        return done();
    };
    EXPECT_TRUE(turn_until(last_line_shows)) << "the wheel reaches the description's last line";
}

/// The tiles of the grid's first row, with their cases and decorations, lie inside the row (the
/// selected one grows past it on purpose); and when the tiles are shrunk below `full_width`, the row
/// stands in the middle of the grid, to whole pixels up to one and a half short of it.
::testing::AssertionResult first_row_fits(QQuickWindow& window, double tile_width, double full_width) {
    QQuickItem* first_row = nullptr;
    walk_items(window.contentItem(), [&](QQuickItem* item) {
        const QVariant row = item->property("row_index");
        if (row.isValid() && row.toInt() == 0 && on_screen(item)) first_row = item;
    });
    if (first_row == nullptr) return ::testing::AssertionFailure() << "the first row does not show";
    const QRectF row = shown(first_row).rect.adjusted(-0.5, -0.5, 0.5, 0.5);
    double left = 1e9;
    double right = -1e9;
    std::vector<std::string> faults;
    walk_items(first_row, [&](QQuickItem* tile) {
        if (!tile->property("column").isValid() || !on_screen(tile)) return;
        left = std::min(left, tile->x());
        right = std::max(right, tile->x() + tile->width());
        if (tile->property("selected").toBool()) return;
        walk_items(tile, [&](QQuickItem* part) {
            if (on_screen(part) && part->flags().testFlag(QQuickItem::ItemHasContents) && !row.contains(shown(part).rect))
                faults.push_back(fmt::format("{} of a tile at {}", name_of(part), text(shown(part).rect)));
        });
    });
    if (tile_width < full_width - 1e-6 && std::abs(left - (first_row->width() - right)) > 3)
        faults.push_back(fmt::format("a row of shrunk tiles {} from the left and {} from the right", left, first_row->width() - right));
    if (faults.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "the first row at " << text(row) << ":";
    for (const std::string& fault : faults) failure << "\n  " << fault;
    return failure;
}

/// How much of the frame's colour a pixel holds, against the colour of the cover: 0 the cover's, 1 the frame's.
double frame_share(QColor pixel, QColor cover, QColor frame) {
    const double d[3] = {frame.redF() - cover.redF(), frame.greenF() - cover.greenF(), frame.blueF() - cover.blueF()};
    const double p[3] = {pixel.redF() - cover.redF(), pixel.greenF() - cover.greenF(), pixel.blueF() - cover.blueF()};
    return (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The Cartridge style's covers have rounded corners that blend into the cartridge: at the three sizes
// people use most, the 4 × 4 pixels on each corner of a cover in view hold the cartridge's colour over
// more than a square corner would leave them, as its two edges are drawn (a 3 px arc cuts about
// 1.9 px², of which a renderer that puts the edges on whole pixels shows a little less). At a scale
// factor (its own process) the pixels are logical ones, each of several of the window's, and the arc
// cuts as much of them: the least it must show grows with the square of the scale. A cover whose
// edges end inside a window pixel is drawn on whole pixels, and its corners keep their arcs only
// where the arcs move with the edges. Pictures of each go to the picture folder.
TEST_F(PlayFit, CartridgeCoversAreCutToTheirRoundedCorners) {
    ui::with_ui_state([&](ui::UiState& s) {
        s.app_settings.grid_art = 5;
        s.window.upgrade()->state().set_grid_art_choice(5);
        ui::relayout_grid(s);
        ui::update_visible_range(s, true);
    });
    const QColor frame(0x8c, 0x90, 0x99);
    for (const QSize size : {QSize(640, 420), QSize(1280, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(fmt::format("{}x{}", size.width(), size.height()));
        session->resize(size);
        act(Action::First);
        ASSERT_TRUE(session->settle_until([] { return rows_in_view_filled(true); }));
        session->settle();
        save(fmt::format("fit-play-cartridge-{}x{}", size.width(), size.height()), size);
        const QImage shot = window().grabWindow();
        // The window's pixels to a logical one, across and down; the corners are measured in the window's.
        const qreal scale = window().devicePixelRatio();
        const int side = qRound(4 * scale);
        int corners = 0;
        walk_items(window().contentItem(), [&](QQuickItem* item) {
            if (item->objectName() != QLatin1String("coverImage") || !on_screen(item)) return;
            if (item->property("image").value<QImage>().isNull()) return;
            QQuickItem* tile = item->parentItem()->parentItem()->parentItem()->parentItem();  // box, frame, body, tile
            if (tile->property("zoom").toDouble() != 1.0) return;
            const QRectF logical_box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (!shown(item).visible.contains(logical_box)) return;
            const QRectF box(logical_box.topLeft() * scale, logical_box.size() * scale);
            const QColor cover = shot.pixelColor(box.center().toPoint());
            for (const QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
                const bool left = corner.x() == box.left(), top = corner.y() == box.top();
                // The 4 × 4 logical pixels from the one the corner lies in, towards the cover's middle.
                const int x0 = left ? static_cast<int>(std::floor(corner.x())) : static_cast<int>(std::ceil(corner.x())) - side;
                const int y0 = top ? static_cast<int>(std::floor(corner.y())) : static_cast<int>(std::ceil(corner.y())) - side;
                // A square corner leaves the frame what the two edges leave it, as they are drawn
                // halfway along the cover's sides.
                const auto share = [&](int x, int y) { return frame_share(shot.pixelColor(x, y), cover, frame); };
                double framed = 0, inside_x = 0, inside_y = 0;
                for (int i = 0; i < side; ++i) {
                    inside_x += 1 - share(x0 + i, static_cast<int>(box.center().y()));
                    inside_y += 1 - share(static_cast<int>(box.center().x()), y0 + i);
                    for (int j = 0; j < side; ++j) framed += share(x0 + i, y0 + j);
                }
                const double square = side * side - inside_x * inside_y;
                ++corners;
                EXPECT_GT(framed - square, 0.6 * scale * scale) << "the corner of a cover at " << text(box) << " at " << corner.x() << ","
                                                << corner.y() << ": " << framed << " px² of the cartridge's colour, a square corner " << square
                                                << " (" << inside_x << " × " << inside_y << " of the cover)";
            }
        });
        EXPECT_GE(corners, 8);
    }
}

// Every art style in the smallest window and at the default size: the first row fits as above, the
// first row's focus ring is neither cut nor covered, nor is any control.
TEST_F(PlayFit, EveryArtStyleFitsItsRows) {
    for (int style = 0; style < 8; ++style) {
        ui::with_ui_state([&](ui::UiState& s) {
            s.app_settings.grid_art = static_cast<std::uint8_t>(style);
            s.window.upgrade()->state().set_grid_art_choice(style);
            ui::relayout_grid(s);
            ui::update_visible_range(s, true);
        });
        const double full_width = ui::view_metrics({.play = true, .art_style = style, .grid_visible_width = 1000}).tile_width;
        for (const QSize size : {QSize(640, 420), QSize(1280, 720)}) {
            SCOPED_TRACE(fmt::format("style {} at {}x{}", style, size.width(), size.height()));
            session->resize(size);
            act(Action::First);
            act(Action::Right);
            const auto fits = [&] { return first_row_fits(window(), session->state().grid_tile_width(), full_width); };
            session->settle_until([&] { return focus_inside(window()) && fits(); }, std::chrono::seconds(3));
            EXPECT_TRUE(fits());
            EXPECT_TRUE(focus_inside(window()));
            EXPECT_TRUE(controls_inside(window()));
            EXPECT_TRUE(controls_uncovered(window()));
        }
    }
}

}  // namespace
}  // namespace velto::testing
