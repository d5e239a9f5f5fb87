// Manage mode, its editor and the settings dialog fit the window: at the smallest window and at the
// default one, every control that shows lies inside the window, and the table row, the editor field or
// the settings row that the keys reach is in view after each move; a held Down key on a large library
// never leaves the selected row behind the view; and pictures of these screens at the sizes people use.
#include "window_checks.hpp"
#include "window_pictures.hpp"

#include "screens/dispatcher.hpp"
#include "ui/view_metrics.hpp"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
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

/// No text and no control that shows runs under the vertical bar of a scrolling box whose content
/// is no wider than the box: "name under the bar of box".
std::vector<std::string> under_scroll_bars(QQuickWindow& window) {
    std::vector<std::string> found;
    walk_items(window.contentItem(), [&](QQuickItem* area) {
        if (!area->property("bar_room").isValid() || !on_screen(area) || area->property("bar_room").toDouble() <= 0) return;
        if (area->property("contentWidth").toDouble() > area->width() + 0.5) return;  // scrolls sideways
        QQuickItem* bar = nullptr;
        for (QQuickItem* child : area->childItems())
            if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical) bar = child;
        if (bar == nullptr || !on_screen(bar)) return;
        // A pixel of rounding: a page's least width may reach that far.
        const QRectF under = shown(bar).rect.adjusted(1, 0, 0, 0);
        walk_items(area->property("contentItem").value<QQuickItem*>(), [&](QQuickItem* item) {
            const bool words = item->inherits("QQuickText") && !item->property("text").toString().isEmpty();
            if (!on_screen(item) || !(words || is_control(item))) return;
            QRectF drawn = shown(item).visible;
            // A text draws its lines, from its left edge unless it is aligned otherwise.
            if (words && item->property("effectiveHorizontalAlignment").toInt() == Qt::AlignLeft)
                drawn.setWidth(std::min(drawn.width(), item->property("contentWidth").toDouble()));
            if (drawn.intersects(under))
                found.push_back(fmt::format("{} at {} under the bar of {} at {}", name_of(item), text(drawn),
                                            area->objectName().toStdString(), text(under)));
        });
    });
    return found;
}

/// Texts of the settings page that do not read whole: lines running past their own box, or a box
/// running out of the row or button that holds it: "name: why".
std::vector<std::string> cut_page_texts(QQuickWindow& window) {
    std::vector<std::string> found;
    QQuickItem* area = descendant(window.contentItem(), QStringLiteral("settingsPageArea"));
    if (area == nullptr) return {"no page area"};
    walk_items(area->property("contentItem").value<QQuickItem*>(), [&](QQuickItem* item) {
        if (!item->inherits("QQuickText") || !on_screen(item) || item->property("text").toString().isEmpty()) return;
        const std::string name = fmt::format("\"{}\"", item->property("text").toString().left(40).toStdString());
        if (item->property("contentWidth").toDouble() > item->width() + 0.5 || item->property("contentHeight").toDouble() > item->height() + 0.5)
            found.push_back(fmt::format("{}: {} × {} of lines in a box {} × {}", name, item->property("contentWidth").toDouble(),
                                        item->property("contentHeight").toDouble(), item->width(), item->height()));
        QQuickItem* holder = item->parentItem();
        while (holder != nullptr && holder != area && !is_control(holder)) holder = holder->parentItem();
        if (holder == nullptr || holder == area) return;
        if (!within(scene_rect(item), scene_rect(holder)))
            found.push_back(fmt::format("{} at {} runs out of {} at {}", name, text(scene_rect(item)), name_of(holder), text(scene_rect(holder))));
    });
    return found;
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
        EXPECT_EQ(bare_ellipses(window), std::vector<std::string>{});
        EXPECT_EQ(wider_than_their_view(window), std::vector<std::string>{});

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
                if (up->inherits("QQuickFlickable")) field = up;
            EXPECT_TRUE(shows_uncovered(window, field));
            // The game's title over the form stays in view while the fields scroll.
            EXPECT_TRUE(shows_uncovered(window, find_item(window, QStringLiteral("editorHeading"))));
            EXPECT_EQ(under_scroll_bars(window), std::vector<std::string>{});
            EXPECT_TRUE(controls_inside(window));
            EXPECT_TRUE(controls_uncovered(window));
            QTest::keyClick(&window, Qt::Key_Tab);
        }
        // Shift+Tab back up the form from its last field: each field comes into view with the
        // caption that names it.
        QQuickItem* column = find_item(window, QStringLiteral("editorColumn"));
        find_item(window, QStringLiteral("editorFavoriteBox"))->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < 12 && window.activeFocusItem()->objectName() != QLatin1String("editorTitleField"); ++i) {
            QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
            s.settle(std::chrono::milliseconds(30));
            QQuickItem* row = window.activeFocusItem();
            while (row != nullptr && row->parentItem() != column) row = row->parentItem();
            ASSERT_NE(row, nullptr) << "Shift+Tab left the form";
            SCOPED_TRACE(row->objectName().toStdString());
            const QList<QQuickItem*> rows = column->childItems();
            const qsizetype at = rows.indexOf(row);
            EXPECT_TRUE(shows_uncovered(window, find_item(window, QStringLiteral("editorHeading"))));
            if (at <= 0) continue;
            QQuickItem* caption = rows[at - 1];
            if (!caption->inherits("QQuickText")) continue;  // the Favorite tick names itself
            EXPECT_TRUE(within(scene_rect(caption), scene_rect(form))) << caption->property("text").toString().toStdString();
        }
        EXPECT_EQ(window.activeFocusItem()->objectName().toStdString(), "editorTitleField");
        QTest::keyClick(&window, Qt::Key_Escape);
    }
}

// In both modes: Play mode's larger unit and inset leave a page at the smallest window less than half
// of Manage mode's room.
TEST(ManageFit, EverySettingsPageFitsAndFollowsTheCursor) {
    QAccessible::setActive(true);
    for (const bool play : {false, true}) {
    auto session = PictureSession::start({.games = 60, .play = play});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    QQuickWindow& window = s.window().quick_window();
    // The Library page's count as a large library gives it.
    s.state().set_view_game_count(20000);
    s.state().command(ui::WindowCommand::Settings);
    ASSERT_TRUE(s.settle_until([&] { return s.state().settings_open(); }));
    for (const QSize size : {SMALLEST, DEFAULT}) {
        SCOPED_TRACE(fmt::format("{} {}x{}", play ? "Play" : "Manage", size.width(), size.height()));
        s.resize(size);
        for (int section = 0; section < 9; ++section) {
            SCOPED_TRACE(section);
            s.state().settings_section_chosen(section);
            ASSERT_TRUE(s.settle_until([&] { return s.state().settings_section() == section; }));
            s.settle();
            EXPECT_EQ(outside_the_window(window), std::vector<std::string>{});
            EXPECT_TRUE(controls_inside(window));
            EXPECT_TRUE(controls_uncovered(window));
            // No page is wider than its view, and nothing on it is cut to a bare "…".
            EXPECT_EQ(wider_than_their_view(window), std::vector<std::string>{});
            EXPECT_EQ(bare_ellipses(window), std::vector<std::string>{});
            // Every label and value reads whole: wrapped, or the value under its label.
            EXPECT_EQ(cut_page_texts(window), std::vector<std::string>{});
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
                EXPECT_EQ(under_scroll_bars(window), std::vector<std::string>{}) << "row " << last_row;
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
            // Back onto the tabs, and into the section afresh with the keys pressed faster than the
            // page lays out: the last row still comes into view.
            press(window, Qt::Key_Escape);
            s.state().settings_section_chosen((section + 1) % 9);
            s.settle(std::chrono::milliseconds(40));
            s.state().settings_section_chosen(section);
            ASSERT_TRUE(s.settle_until([&] { return s.state().settings_section() == section; }));
            press(window, Qt::Key_Right);
            for (int step = 0; step < 20; ++step) press(window, Qt::Key_Down);
            s.settle();
            EXPECT_EQ(s.state().settings_row(), last_row);
            EXPECT_TRUE(shows_uncovered(window, area->property("shown_item").value<QQuickItem*>())) << "the last row, reached at once";
            press(window, Qt::Key_Escape);
            s.settle(std::chrono::milliseconds(40));
        }
    }
    }
}

// The settings opened again show the highlighted tab, though the tab list was scrolled to another
// while they were closed: after Play mode's Controller page, in Manage mode on Appearance, and back.
TEST(ManageFit, TheSettingsOpenWithTheirTabInView) {
    auto session = PictureSession::start({.games = 60, .play = true});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    QQuickWindow& window = s.window().quick_window();
    const auto tab_in_view = [&](int section) -> ::testing::AssertionResult {
        QQuickItem* tab = find_item(window, QStringLiteral("settingsTab") + QString::number(section));
        QQuickItem* tabs = find_item(window, QStringLiteral("settingsTabColumn"));
        if (within(scene_rect(tab), scene_rect(tabs))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "tab " << section << " at " << text(scene_rect(tab)) << ", the tabs at "
                                             << text(scene_rect(tabs));
    };
    // The top bar's buttons, clicked as a person clicks them.
    const auto click = [&](const char* name) {
        QQuickItem* button = find_item(window, QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(&window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    };
    // At 1280 × 720 the tabs scroll in Play mode only; at 640 × 420 in both.
    for (const QSize size : {DEFAULT, SMALLEST})
    for (const bool play : {true, false, true}) {
        SCOPED_TRACE(fmt::format("{} {}x{}", play ? "Play" : "Manage", size.width(), size.height()));
        s.resize(size);
        if (s.state().play_mode() != play) click("modeButton");
        ASSERT_TRUE(s.settle_until([&] { return s.state().play_mode() == play; }));
        s.settle();
        click("settingsButton");
        ASSERT_TRUE(s.settle_until([&] { return s.state().settings_open(); }));
        s.settle();
        EXPECT_EQ(s.state().settings_section(), 0);
        EXPECT_TRUE(tab_in_view(0));
        // Down the tabs to the last but one, which scrolls the list: the Controller page.
        for (int i = 0; i < 7; ++i) press(window, Qt::Key_Down);
        s.settle();
        ASSERT_EQ(s.state().settings_section(), 7);
        EXPECT_TRUE(tab_in_view(7));
        press(window, Qt::Key_Escape);
        ASSERT_TRUE(s.settle_until([&] { return !s.state().settings_open(); }));
    }
}

// The table's columns of short texts show them whole at every size, whichever column carries the
// sort mark: the titles of the Title, Year, Store, Installed, Play time, Last played and star columns,
// and those columns' cells in the rows that show, wherever the table is scrolled to. No title and no
// cell shows nothing but "…". Where the window is wide enough for the columns' own shares of the
// table, those are the widths.
TEST(ManageFit, EveryColumnShowsItsTextAtEverySize) {
    auto session = PictureSession::start({.games = 300});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    QQuickWindow& window = s.window().quick_window();
    const int whole_titles[] = {0, 2, 5, 6, 7, 8, 9};
    const int whole_cells[] = {2, 5, 6, 7, 8, 9};
    for (const QSize size : {SMALLEST, QSize(800, 600), DEFAULT, QSize(1366, 768), QSize(1920, 1080)}) {
        s.resize(size);
        for (const int sorted : {0, 1, 2, 3}) {
            SCOPED_TRACE(fmt::format("{}x{}, sorted by column {}", size.width(), size.height(), sorted));
            s.state().sort_column_clicked(sorted);
            ASSERT_TRUE(s.settle_until([&] { return s.state().sort_column() == sorted; }));
            s.settle();
            EXPECT_EQ(bare_ellipses(window), std::vector<std::string>{});
            std::vector<std::string> cut;
            for (const int column : whole_titles) {
                QQuickItem* title = find_item(window, QStringLiteral("columnTitle%1").arg(column));
                ASSERT_NE(title, nullptr);
                if (title->property("truncated").toBool())
                    cut.push_back(fmt::format("title \"{}\" in {} px", title->property("text").toString().toStdString(), title->width()));
            }
            int rows = 0;
            walk_items(window.contentItem(), [&](QQuickItem* item) {
                if (!item->inherits("velto::ui::TableCellTexts") || !on_screen(item) || shown(item).visible.isEmpty()) return;
                ++rows;
                for (const int cell : whole_cells) {
                    bool truncated = false;
                    QMetaObject::invokeMethod(item, "truncated", Q_RETURN_ARG(bool, truncated), Q_ARG(int, cell));
                    if (truncated)
                        cut.push_back(fmt::format("cell \"{}\" of column {}", item->property("texts").toStringList()[cell].toStdString(), cell));
                }
            });
            EXPECT_GT(rows, 5);
            EXPECT_EQ(cut, std::vector<std::string>{});
        }
        if (size.width() == 1920) {
            // The shares of the table, as they are wherever they fit.
            const double table = s.state().table_width();
            const QList<qreal> widths = s.state().grid_column_widths();
            for (std::size_t i = 0; i < ui::TABLE_COLUMN_FRACTIONS.size(); ++i)
                EXPECT_EQ(widths.value(qsizetype(i)), table * ui::TABLE_COLUMN_FRACTIONS[i]) << "column " << i;
        }
    }
    s.state().sort_column_clicked(0);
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

// A switch of mode by the person's own keys and clicks, from wherever the keyboard was: the new
// mode shows the focus frame on the current game before any key is pressed, and the first Down
// moves from that game.
TEST(ManageFit, AfterAModeSwitchTheFrameIsOnTheGameAndTheFirstKeyMovesFromIt) {
    QAccessible::setActive(true);
    auto session = PictureSession::start({.games = 2000});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    QQuickWindow& window = s.window().quick_window();
    s.select(900);
    ASSERT_TRUE(s.settle_until([&] { return s.state().editor_has_game(); }));
    const auto frame_shows = [&](bool play) {
        if (!play) return shows_uncovered(window, selected_row(window));
        return focus_inside(window);
    };
    const auto key = [&](Qt::Key k) { QTest::keyClick(&window, k); };
    const struct {
        const char* name;
        bool to_play;
        std::function<void()> before;
        std::function<void()> switch_mode;
    } cases[] = {
        {"M on the table", true, [] {}, [&] { key(Qt::Key_M); }},
        {"the Manage row of the main menu, from the grid", false, [] {},
         [&] {
             key(Qt::Key_M);
             ASSERT_TRUE(s.settle_until([&] { return s.state().menu_open(); }));
             key(Qt::Key_Return);
         }},
        {"the Play button clicked while typing in the editor", true,
         [&] {
             key(Qt::Key_Return);  // Enter: edit the game
             ASSERT_TRUE(s.settle_until([&] { return window.activeFocusItem() != nullptr &&
                                                     window.activeFocusItem()->objectName() == QLatin1String("editorTitleField"); }));
         },
         [&] {
             QQuickItem* button = s.window().find_item("modeButton");
             QTest::mouseClick(&window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
         }},
        {"the Manage row of the main menu, from the home row", false,
         [&] {
             ASSERT_TRUE(s.state().home_rows_visible());
             key(Qt::Key_Home);  // the first game, then up into the home row
             key(Qt::Key_Up);
             ASSERT_TRUE(s.settle_until([&] { return s.state().home_row_focus() >= 0; }));
         },
         [&] {
             key(Qt::Key_M);
             ASSERT_TRUE(s.settle_until([&] { return s.state().menu_open(); }));
             key(Qt::Key_Return);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(s.state().play_mode(), !c.to_play);
        c.before();
        s.settle();
        std::uint64_t before = 0;
        ui::with_ui_state([&](ui::UiState& state) { before = state.selection; });
        c.switch_mode();
        ASSERT_TRUE(s.settle_until([&] { return s.state().play_mode() == c.to_play && !s.state().menu_open(); }));
        EXPECT_TRUE(s.settle_until([&] { return bool(frame_shows(c.to_play)); }, std::chrono::seconds(5))) << frame_shows(c.to_play).message();
        EXPECT_EQ(s.state().details_game_index(), static_cast<int>(before));
        EXPECT_TRUE(s.window().find_item("gameGridList")->hasActiveFocus());
        std::uint64_t columns = 1;
        ui::with_ui_state([&](ui::UiState& state) { columns = state.columns; });
        key(Qt::Key_Down);
        EXPECT_TRUE(s.settle_until([&] { return s.state().details_game_index() == static_cast<int>(before + columns); }))
            << "the first Down went from game " << before << " to " << s.state().details_game_index();
        EXPECT_TRUE(s.settle_until([&] { return bool(frame_shows(c.to_play)); }, std::chrono::seconds(5))) << frame_shows(c.to_play).message();
    }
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

// In the smallest window the table is wider than its view: the sideways bar shows, not only while the
// table moves, and it and Shift with the wheel reach the right-hand columns, their titles moving with
// them. Where the table fits there is no sideways bar.
TEST(ManageFit, ATableWiderThanItsViewScrollsSidewaysByItsBarAndShiftWheel) {
    auto session = PictureSession::start({.games = 300});
    ASSERT_TRUE(session.has_value()) << session.error();
    PictureSession& s = **session;
    ASSERT_TRUE(s.wait_for_library());
    QQuickWindow& window = s.window().quick_window();
    QQuickItem* list = find_item(window, QStringLiteral("gameGridList"));
    QQuickItem* bar = find_item(window, QStringLiteral("gameGridHorizontalBar"));
    QQuickItem* area = find_item(window, QStringLiteral("gridArea"));
    ASSERT_TRUE(list && bar && area);
    const auto last_title = [&] { return scene_rect(find_item(window, QStringLiteral("columnTitle9"))); };

    for (const QSize size : {DEFAULT, QSize(1920, 1080)}) {
        s.resize(size);
        s.settle();
        EXPECT_LE(list->property("contentWidth").toDouble(), list->width()) << size.width();
        EXPECT_FALSE(on_screen(bar)) << size.width();
    }

    s.resize(SMALLEST);
    s.settle(std::chrono::milliseconds(600));  // past the bar's fade-in
    ASSERT_GT(list->property("contentWidth").toDouble(), list->width());
    ASSERT_TRUE(on_screen(bar));
    const auto* handle = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->opacity(), 1.0) << "the bar shows while nothing moves";
    EXPECT_TRUE(within(scene_rect(bar), scene_rect(area)));
    EXPECT_GT(last_title().right(), scene_rect(area).right()) << "the ★ column starts out of view";

    // Shift with the wheel moves the table sideways, not its rows.
    const QPointF at = scene_rect(list).center();
    const double rows_at = list->property("contentY").toDouble();
    for (int notch = 0; notch < 10; ++notch) {
        QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &wheel);
    }
    s.settle();
    EXPECT_EQ(list->property("contentY").toDouble(), rows_at);
    const double right_end = list->property("contentWidth").toDouble() - list->width();
    EXPECT_EQ(list->property("contentX").toDouble(), right_end);
    EXPECT_TRUE(within(last_title(), scene_rect(area))) << text(last_title()) << " in " << text(scene_rect(area));

    // The bar's handle dragged back to the left brings the first column back.
    const QRectF drawn = scene_rect(handle);
    QTest::mousePress(&window, Qt::LeftButton, {}, drawn.center().toPoint());
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(&window, (drawn.center() - QPointF(step * 40.0, 0)).toPoint());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, (drawn.center() - QPointF(400, 0)).toPoint());
    s.settle();
    EXPECT_EQ(list->property("contentX").toDouble(), 0);
    EXPECT_GE(scene_rect(find_item(window, QStringLiteral("columnTitle0"))).left(), scene_rect(area).left());
}

}  // namespace
}  // namespace velto::testing
