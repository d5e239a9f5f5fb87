// Manage mode, its editor and the settings dialog fit the window: at the smallest window and at the
// default one, every control that shows lies inside the window, and the table row, the editor field or
// the settings row that the keys reach is in view after each move; a held Down key on a large library
// never leaves the selected row behind the view; and pictures of these screens at the sizes people use.
#include "window_checks.hpp"
#include "window_pictures.hpp"

#include "screens/dispatcher.hpp"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace velto::testing {
namespace {

QRectF scene_rect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

/// Items a person can use: those that take a press or the keyboard focus.
bool usable(const QQuickItem* item) {
    return item->isEnabled() && (item->acceptedMouseButtons() != Qt::NoButton || item->activeFocusOnTab());
}

/// The usable items that show, at least in part, and reach outside the window: "name at rect".
std::vector<std::string> outside_the_window(QQuickWindow& window) {
    const QRectF inside(0, 0, window.width(), window.height());
    std::vector<std::string> found;
    walk_items(window.contentItem(), [&](QQuickItem* item) {
        if (!on_screen(item) || !usable(item)) return;
        const QRectF visible = shown(item).visible;
        if (visible.isEmpty() || inside.adjusted(-0.5, -0.5, 0.5, 0.5).contains(visible)) return;
        found.push_back(fmt::format("{} ({}) at {}", item->objectName().toStdString(), item->metaObject()->className(), text(visible)));
    });
    return found;
}

/// Whether `inner` lies inside `outer`, with half a pixel of rounding.
bool within(const QRectF& inner, const QRectF& outer) { return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner); }

QQuickItem* find_item(QQuickWindow& window, const QString& name) { return descendant(window.contentItem(), name); }

/// The item that the keys reach shows: some of it inside the window, its top and bottom both unless
/// it is taller than the view that clips it (then its top), and nothing drawn over what shows of it.
::testing::AssertionResult shows_uncovered(QQuickWindow& window, QQuickItem* item) {
    if (item == nullptr) return ::testing::AssertionFailure() << "nothing to show";
    const Shown s = shown(item);
    const QRectF bounds(0, 0, window.width(), window.height());
    if (s.visible.isEmpty() || !within(s.visible, bounds))
        return ::testing::AssertionFailure() << name_of(item) << " at " << text(s.rect) << " shows " << text(s.visible);
    const bool top_cut = s.visible.top() > s.rect.top() + 0.5;
    const bool bottom_cut = s.visible.bottom() < s.rect.bottom() - 0.5;
    if (top_cut || (bottom_cut && s.visible.height() < std::min(s.rect.height(), 90.0) - 0.5))
        return ::testing::AssertionFailure() << name_of(item) << " at " << text(s.rect) << " is cut to " << text(s.visible);
    if (const auto over = covered(item, s.visible, PaintOrder(window.contentItem())))
        return ::testing::AssertionFailure() << name_of(item) << " is under " << *over;
    return ::testing::AssertionSuccess();
}

/// The Manage table's selected row, when it has an item.
QQuickItem* selected_row(QQuickWindow& window) {
    QQuickItem* found = nullptr;
    walk_items(window.contentItem(), [&](QQuickItem* item) {
        if (found != nullptr || item->objectName() != QLatin1String("tableRow") || !on_screen(item)) return;
        auto* row = item->property("item").value<QQuickItem*>();
        if (row != nullptr && row->property("selected").toBool()) found = row;
    });
    return found;
}

void press(QQuickWindow& window, Qt::Key key, bool repeat = false) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QCoreApplication::sendEvent(&window, &down);
}

constexpr QSize SMALLEST{640, 420};
constexpr QSize DEFAULT{1280, 720};

/// The selected game's table row or grid row, against the grid's view: whether it is all in view.
::testing::AssertionResult selection_in_view(PictureSession& s) {
    QQuickItem* list = find_item(s.window().quick_window(), QStringLiteral("gameGridList"));
    if (list == nullptr) return ::testing::AssertionFailure() << "no grid";
    std::uint64_t selection = 0;
    std::uint64_t columns = 1;
    ui::with_ui_state([&](ui::UiState& state) {
        selection = state.selection;
        columns = std::max<std::uint64_t>(state.columns, 1);
    });
    const double h = s.state().grid_row_height();
    const double top = static_cast<double>(selection / columns) * h;
    const double y = list->property("contentY").toDouble();
    // A row taller than the view is in view when it fills the view.
    const bool shown = h <= list->height() ? top >= y - 0.5 && top + h <= y + list->height() + 0.5
                                           : top <= y + 0.5 && top + h >= y + list->height() - 0.5;
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "game " << selection << "'s row at " << top << " to " << top + h
                                         << ", the view at " << y << " to " << y + list->height();
}

TEST(ManageFit, TheTableAndTheEditorFitAndFollowTheKeys) {
    QAccessible::setActive(true);
    auto session = PictureSession::start({.games = 300});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    QQuickWindow& window = s.window().quick_window();
    for (const QSize size : {SMALLEST, DEFAULT}) {
        SCOPED_TRACE(fmt::format("{}x{}", size.width(), size.height()));
        s.resize(size);
        s.settle();
        EXPECT_EQ(outside_the_window(window), std::vector<std::string>{});
        EXPECT_TRUE(controls_inside(window));
        EXPECT_TRUE(controls_uncovered(window));

        // Down through the table: the selected row stays in the table's view, drawn over by nothing.
        s.window().find_item("gameGridList")->forceActiveFocus();
        for (int i = 0; i < 30; ++i) {
            SCOPED_TRACE(fmt::format("after Down {}", i + 1));
            press(window, Qt::Key_Down);
            s.settle(std::chrono::milliseconds(30));
            ASSERT_TRUE(s.settle_until([&] { return bool(selection_in_view(s)); }, std::chrono::seconds(5)))
                << selection_in_view(s).message();
            EXPECT_TRUE(s.settle_until([&] { return bool(shows_uncovered(window, selected_row(window))); }, std::chrono::seconds(5)))
                << shows_uncovered(window, selected_row(window)).message();
            EXPECT_TRUE(controls_uncovered(window));
        }
        ASSERT_TRUE(s.settle_until([&] { return s.state().editor_has_game(); }));
        s.settle();
        EXPECT_EQ(outside_the_window(window), std::vector<std::string>{});

        // Tab through the editor: each control comes into the editor's view; Save, Revert and the
        // status line never leave the window.
        QQuickItem* form = find_item(window, QStringLiteral("editorForm"));
        QQuickItem* editor = find_item(window, QStringLiteral("detailsEditor"));
        ASSERT_NE(form, nullptr);
        s.state().set_editor_status(QStringLiteral("A game needs a title."));
        find_item(window, QStringLiteral("editorTitleField"))->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < 15; ++i) {
            s.settle(std::chrono::milliseconds(30));
            QQuickItem* focused = window.activeFocusItem();
            ASSERT_NE(focused, nullptr);
            SCOPED_TRACE(focused->objectName().toStdString());
            const QRectF box = scene_rect(focused);
            const bool in_form = form->isAncestorOf(focused);
            // A text box's own text may be taller than its box; its top shows.
            const QRectF wanted = in_form ? QRectF(box.x(), box.y(), box.width(), std::min(box.height(), 90.0)) : box;
            EXPECT_TRUE(within(wanted, in_form ? scene_rect(form) : scene_rect(editor)))
                << fmt::format("{},{} {}x{}", box.x(), box.y(), box.width(), box.height());
            for (const char* fixed : {"editorSaveButton", "editorRevertButton", "editorStatusLine"})
                EXPECT_TRUE(within(scene_rect(find_item(window, QString::fromLatin1(fixed))), QRectF(QPointF(0, 0), size)))
                    << fixed;
            // The field the focus is in, or the box around a text area's text, and every control.
            QQuickItem* field = focused;
            for (QQuickItem* up = focused; up != nullptr && up != form; up = up->parentItem())
                if (up->inherits("QQuickScrollView")) field = up;
            EXPECT_TRUE(shows_uncovered(window, field));
            EXPECT_TRUE(controls_inside(window));
            EXPECT_TRUE(controls_uncovered(window));
            QTest::keyClick(&window, Qt::Key_Tab);
        }
        QTest::keyClick(&window, Qt::Key_Escape);
    }
}

TEST(ManageFit, EverySettingsPageFitsAndFollowsTheCursor) {
    QAccessible::setActive(true);
    auto session = PictureSession::start({.games = 60});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    QQuickWindow& window = s.window().quick_window();
    s.state().command(ui::WindowCommand::Settings);
    ASSERT_TRUE(s.settle_until([&] { return s.state().settings_open(); }));
    for (const QSize size : {SMALLEST, DEFAULT}) {
        SCOPED_TRACE(fmt::format("{}x{}", size.width(), size.height()));
        s.resize(size);
        for (int section = 0; section < 9; ++section) {
            SCOPED_TRACE(section);
            s.state().settings_section_chosen(section);
            ASSERT_TRUE(s.settle_until([&] { return s.state().settings_section() == section; }));
            s.settle();
            EXPECT_EQ(outside_the_window(window), std::vector<std::string>{});
            EXPECT_TRUE(controls_inside(window));
            EXPECT_TRUE(controls_uncovered(window));
            QQuickItem* area = find_item(window, QStringLiteral("settingsPageArea"));
            QQuickItem* tabs = find_item(window, QStringLiteral("settingsTabColumn"));
            ASSERT_TRUE(within(scene_rect(area), QRectF(QPointF(0, 0), size)));
            EXPECT_TRUE(within(scene_rect(find_item(window, QStringLiteral("settingsCloseButton"))), QRectF(QPointF(0, 0), size)));
            EXPECT_TRUE(within(scene_rect(find_item(window, QStringLiteral("settingsTab") + QString::number(section))),
                               scene_rect(tabs)));
            // Into the section and down its rows to the last: the cursor's control is in the page's view.
            press(window, Qt::Key_Right);
            int last_row = -1;
            for (int step = 0; step < 20 && s.state().settings_row() != last_row; ++step) {
                last_row = s.state().settings_row();
                s.settle(std::chrono::milliseconds(40));
                const QVariant cursor = area->property("shown_item");
                auto* cursor_item = cursor.value<QQuickItem*>();
                // Every row names the control under the cursor, which the page keeps in view.
                ASSERT_NE(cursor_item, nullptr) << "row " << last_row << " names no control";
                EXPECT_TRUE(within(shown(cursor_item).visible, scene_rect(area)) && !shown(cursor_item).visible.isEmpty())
                    << "row " << last_row << " " << cursor_item->objectName().toStdString();
                EXPECT_TRUE(shows_uncovered(window, cursor_item)) << "row " << last_row;
                EXPECT_TRUE(controls_uncovered(window)) << "row " << last_row;
                // Tall rows show their top at least; a row narrower than the view shows whole.
                const QRectF box = scene_rect(cursor_item);
                EXPECT_GE(box.y(), scene_rect(area).y() - 0.5) << "row " << last_row;
                if (box.width() <= area->width()) {
                    EXPECT_TRUE(within(QRectF(box.x(), box.y(), box.width(), 1), scene_rect(area)));
                }
                press(window, Qt::Key_Down);
            }
            s.settle();
            EXPECT_EQ(outside_the_window(window), std::vector<std::string>{});
            press(window, Qt::Key_Escape);  // back onto the tabs
            s.settle(std::chrono::milliseconds(40));
        }
    }
}

// The filters and the main menu over the table: each row the keys reach shows whole inside the
// window, and nothing is drawn over it or over a control.
TEST(ManageFit, TheMenusFitAndFollowTheKeys) {
    QAccessible::setActive(true);
    auto session = PictureSession::start({.games = 300});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    QQuickWindow& window = s.window().quick_window();
    for (const QSize size : {SMALLEST, DEFAULT}) {
        s.resize(size);
        for (const auto command : {ui::WindowCommand::Filter, ui::WindowCommand::Hub}) {
            SCOPED_TRACE(fmt::format("{}x{}, {}", size.width(), size.height(), command == ui::WindowCommand::Filter ? "filters" : "main menu"));
            s.state().command(command);
            ASSERT_TRUE(s.settle_until([&] { return s.state().menu_open(); }));
            s.settle();
            // Past the last row of the longer menu and back.
            const int rows = 14;
            for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
                for (int i = 0; i < rows; ++i) {
                    SCOPED_TRACE(fmt::format("{} {}", key == Qt::Key_Down ? "Down" : "Up", i + 1));
                    EXPECT_TRUE(focus_inside(window));
                    EXPECT_TRUE(controls_inside(window));
                    EXPECT_TRUE(controls_uncovered(window));
                    press(window, key);
                    s.settle(std::chrono::milliseconds(30));
                }
            }
            press(window, Qt::Key_Escape);
            ASSERT_TRUE(s.settle_until([&] { return !s.state().menu_open(); }));
        }
    }
}

// Holding Down for two seconds on 20,000 games, in both modes, with the glide on: at every frame drawn
// the selected row is in the grid's view.
TEST(ManageFit, AHeldDownKeyKeepsTheSelectionInView) {
    for (const bool play : {false, true}) {
        SCOPED_TRACE(play ? "Play" : "Manage");
        auto session = PictureSession::start({.games = 20000, .play = play, .reduced_motion = false});
        ASSERT_TRUE(session.has_value()) << session.error();
        PictureSession& s = **session;
        ASSERT_TRUE(s.wait_for_library());
        QQuickWindow& window = s.window().quick_window();
        s.window().find_item("gameGridList")->forceActiveFocus();
        int frames = 0;
        std::vector<std::string> out_of_view;
        // The first press of each key glides to its row; from its first repeat on the key is held.
        bool held = false;
        auto sampled = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            if (!held) return;
            ++frames;
            if (auto in_view = selection_in_view(s); !in_view) out_of_view.push_back(in_view.message());
        }, Qt::DirectConnection);
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown}) {
            // A held key: one press, then its repeats every 33 ms for two seconds.
            held = false;
            press(window, key);
            ASSERT_TRUE(s.settle_until([&] { return bool(selection_in_view(s)); }));
            held = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < until) {
                press(window, key, true);
                QTest::qWait(33);
            }
            s.settle();
        }
        QObject::disconnect(sampled);
        EXPECT_GT(frames, 10);
        EXPECT_EQ(out_of_view, std::vector<std::string>{});
        EXPECT_TRUE(selection_in_view(s));
    }
}

// A resize, a mode switch and a new query that keeps the selected game each leave it in view.
TEST(ManageFit, TheSelectionStaysInViewAcrossLayoutChanges) {
    auto session = PictureSession::start({.games = 2000});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    s.select(900);
    ASSERT_TRUE(s.settle_until([&] { return bool(selection_in_view(s)); }));
    s.resize(SMALLEST);
    EXPECT_TRUE(s.settle_until([&] { return bool(selection_in_view(s)); })) << selection_in_view(s).message();
    s.resize(DEFAULT);
    EXPECT_TRUE(s.settle_until([&] { return bool(selection_in_view(s)); })) << selection_in_view(s).message();

    // Into Play mode and back: the focus frame is on the same game at once, and Down moves from it.
    for (const bool play : {true, false}) {
        SCOPED_TRACE(play ? "to Play" : "to Manage");
        const int before = s.state().details_game_index();
        // The mode button into Play mode; the main menu's Manage row back.
        if (play) {
            s.state().command(ui::WindowCommand::Menu);
        } else {
            ui::with_ui_state([](ui::UiState& state) { screens::set_play_mode(state, false); });
        }
        ASSERT_TRUE(s.settle_until([&] { return s.state().play_mode() == play; }));
        s.settle();
        EXPECT_TRUE(s.settle_until([&] { return bool(selection_in_view(s)); })) << selection_in_view(s).message();
        EXPECT_EQ(s.state().details_game_index(), before);
        QQuickItem* list = s.window().find_item("gameGridList");
        EXPECT_TRUE(list->hasActiveFocus());
        std::uint64_t columns = 1;
        ui::with_ui_state([&](ui::UiState& state) { columns = state.columns; });
        press(s.window().quick_window(), Qt::Key_Down);
        EXPECT_TRUE(s.settle_until([&] { return s.state().details_game_index() == before + static_cast<int>(columns); }))
            << s.state().details_game_index();
        EXPECT_TRUE(s.settle_until([&] { return bool(selection_in_view(s)); })) << selection_in_view(s).message();
    }

    // A search that keeps the selected game among its results.
    const int kept = s.state().details_game_index();
    s.state().search_edited(QStringLiteral("a"));
    EXPECT_TRUE(s.settle_until([&] { return s.state().details_game_index() != kept || bool(selection_in_view(s)); }));
    s.settle();
    EXPECT_TRUE(selection_in_view(s)) << selection_in_view(s).message();
}

// The mouse wheel moves the table three rows a notch.
TEST(ManageFit, TheWheelScrollsTheTableByThreeRows) {
    auto session = PictureSession::start({.games = 300});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    QQuickWindow& window = s.window().quick_window();
    QQuickItem* list = s.window().find_item("gameGridList");
    const QPointF at = scene_rect(list).center();
    for (int notch = 1; notch <= 2; ++notch) {
        QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &wheel);
        EXPECT_TRUE(s.settle_until([&] { return list->property("contentY").toDouble() == notch * 3 * s.state().grid_row_height(); }))
            << list->property("contentY").toDouble();
    }
}

}  // namespace
}  // namespace velto::testing
