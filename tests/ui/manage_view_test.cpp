// Manage mode's own parts of the main view: the table header (widths, places, sort marks, clicks),
// the filter list's rows, the footer and the empty notice, and the details editor's layout, keys and
// two-way fields.
#include "window_fixture.hpp"

#include <QAccessible>
#include <QTest>
#include <QWheelEvent>

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace velto::ui::testing {
namespace {

// Every handler the fixture installs appends its name and argument to the log that calls()
// returns. Tests clear the log just before an action and then compare the whole vector, so an
// extra or repeated call fails as surely as a missing one.
void record(std::string call) { calls().push_back(std::move(call)); }

// Puts recording handlers in place of real work, so a click or key can be checked by the text it
// leaves in calls(), while what the window shows is driven through state() and read back from the
// items.
class ManageViewTest : public WindowTest {
protected:
    // The base set-up comes first because the handlers and everything below need its window. The
    // window must also be active before a test runs: Qt Quick gives an item active focus, and so
    // key presses, only in an active window.
    void SetUp() override {
        WindowTest::SetUp();
        MainWindowHandlers handlers;
        handlers.sort_column_clicked = [](int column) { record(fmt::format("sort_column_clicked({})", column)); };
        handlers.sidebar_entry_chosen = [](int index) { record(fmt::format("sidebar_entry_chosen({})", index)); };
        handlers.save_details = [] { record("save_details()"); };
        handlers.revert_details = [] { record("revert_details()"); };
        handlers.open_selected_details = [] { record("open_selected_details()"); };
        main_window_set_handlers(*window, handlers);
        window->show();
        window->quick_window().requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window->quick_window()));
        lay_out();
    }
    // Item sizes are final only once a frame has been prepared, since Qt Quick places positioned
    // items in its polish step. Call this after a change of state or size and before reading
    // geometry; the second settle takes up what drawing the frame set off.
    void lay_out() {
        settle();
        window->grab();
        settle();
    }
    QQuickWindow& quick() { return window->quick_window(); }
    // Reads the Loader's "item" property, which is null while the Loader holds nothing. Tests use
    // that null to tell that a part is absent, so check it before following the pointer.
    QQuickItem* loaded(const char* loader) { return item(loader)->property("item").value<QQuickItem*>(); }
    // The formatted name is a temporary that lives until the end of the full expression, long
    // enough for the lookup. Keeping its c_str() in a variable would leave a dangling pointer.
    QQuickItem* title(int column) { return item(fmt::format("columnTitle{}", column).c_str()); }
    // Scene coordinates rounded to whole pixels, which is what QTest::mouseClick expects when it
    // is given the window rather than an item.
    QPoint centre(QQuickItem* it) { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint(); }
    QRectF rect_in(QQuickItem* it, QQuickItem* in) { return it->mapRectToItem(in, QRectF(0, 0, it->width(), it->height())); }

    // Searches the visual tree under root, depth first, with a match listed before matches inside
    // it; root itself is not tested. The order is that of childItems(), not the order on screen,
    // so callers that need rows from top to bottom sort them by y.
    static std::vector<QQuickItem*> named(QQuickItem* root, const QString& name) {
        std::vector<QQuickItem*> found;
        for (QQuickItem* child : root->childItems()) {
            if (child->objectName() == name) found.push_back(child);
            for (QQuickItem* deeper : named(child, name)) found.push_back(deeper);
        }
        return found;
    }
};

// Each column's share of the table width, in column order; the shares add up to 1. With 1400
// visible the table is 1360 wide, so the first column gets 340 and the last 40.8.
constexpr std::array<double, 10> FRACTIONS{0.25, 0.10, 0.06, 0.13, 0.13, 0.07, 0.07, 0.08, 0.08, 0.03};

TEST_F(ManageViewTest, HeaderTitlesTakeTheirShareOfTheTableWidth) {
    // The grid's visible width: the table is 40 px narrower, at least 400 and at least what its
    // columns need. From 1400 on every column's share of it holds its texts.
    for (const double visible : {60.0, 1040.0, 1274.0, 1400.0, 1840.0}) {
        SCOPED_TRACE(visible);
        // The state works out the column widths from this size, and the titles must follow them.
        // The loop feeds in sizes directly, without resizing the window for each.
        state().set_grid_view_size(visible, 600);
        const QList<qreal> widths = state().grid_column_widths();
        ASSERT_EQ(widths.size(), 10);
        // The titles start 20 px in, half of the 40 px the table is narrower than the grid. From
        // here x adds up the widths, so each title must begin where the one before it ends.
        qreal x = 20;
        for (int k = 0; k < 10; ++k) {
            SCOPED_TRACE(k);
            // In a narrower table a column may be wider than its share because its texts need the
            // room. There the test checks only that titles, widths and table width agree with each
            // other.
            if (visible >= 1400) {
                EXPECT_EQ(widths[k], (visible - 40) * FRACTIONS[k]);
            }
            EXPECT_EQ(title(k)->width(), widths[k]);
            // Widths are compared exactly because they are handed over unchanged, but positions
            // are sums of fractions and may differ by rounding, hence the small tolerance.
            EXPECT_NEAR(title(k)->x(), x, 1e-3);
            EXPECT_EQ(title(k)->y(), 0);
            EXPECT_EQ(title(k)->height(), 30);
            x += widths[k];
        }
        EXPECT_NEAR(x - 20, state().table_width(), 1e-3);
        EXPECT_NEAR(loaded("GameTableHeader")->implicitWidth(), 32 + state().table_width(), 1e-3);
        // A title too long for its column ends in "…" 8 px short of the next one, never running into it.
        int cut = 0;
        // The last column is left out: its title is centred and has no following title to run
        // into.
        for (int k = 0; k < 9; ++k) {
            if (!title(k)->property("truncated").toBool()) continue;
            ++cut;
            // contentWidth is the width of the text as drawn, after cutting, while width is the
            // whole cell. The difference is the gap that keeps two neighbouring titles apart.
            EXPECT_LE(title(k)->property("contentWidth").toReal(), title(k)->width() - 8) << k;
        }
        // Without a minimum count the loop above would also pass if no title were ever cut, since
        // it skips those that fit.
        if (visible == 60) {
            EXPECT_GE(cut, 3) << "the narrowest table cuts the titles of its columns of names";
        }
    }
    // The header stands over the grid, as wide as its column; the star title is centred in its cell.
    const QRectF header = rect_in(loaded("GameTableHeader"), item("gridArea"));
    EXPECT_EQ(header, QRectF(0, 0, item("gridArea")->width(), 30));
    for (int k = 0; k < 9; ++k) EXPECT_EQ(title(k)->property("horizontalAlignment").toInt(), Qt::AlignLeft) << k;
    EXPECT_EQ(title(9)->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    EXPECT_EQ(title(0)->property("elide").toInt(), Qt::ElideRight);
    // 0 is Text.NoWrap. A title that could wrap would break into a second line in the 30 px header
    // instead of ending in an ellipsis.
    EXPECT_EQ(title(0)->property("wrapMode").toInt(), 0);
}

TEST_F(ManageViewTest, TheSortedTitleCarriesTheMark) {
    // The cases run in order on one window, so each also checks that the mark left the title that
    // had it before. The column here counts sortable columns only: 1 is Year, which is table
    // column 2. With no mark yet the chosen title still ends in the joining space, and -1 marks no
    // title even though a mark is set.
    const struct {
        int column;
        const char* mark;
        std::array<const char*, 4> texts;  // Title, Year, Play time, Last played
    } cases[] = {
        {0, "", {"Title ", "Year", "Play time", "Last played"}},  // before the first refresh
        {0, "▲", {"Title ▲", "Year", "Play time", "Last played"}},
        {0, "▼", {"Title ▼", "Year", "Play time", "Last played"}},
        {1, "▼", {"Title", "Year ▼", "Play time", "Last played"}},
        {1, "▲", {"Title", "Year ▲", "Play time", "Last played"}},
        {3, "▼", {"Title", "Year", "Play time", "Last played ▼"}},
        {2, "▼", {"Title", "Year", "Play time ▼", "Last played"}},
        {-1, "▼", {"Title", "Year", "Play time", "Last played"}},
    };
    // Accessibility is normally switched on by an assistive tool; the test switches it on itself
    // so that the items answer the queries below.
    QAccessible::setActive(true);
    // Maps a sort column to its table column, in the same order as the texts of a case. Sort
    // column 3, for instance, is table column 8, Last played.
    const std::array<int, 4> sortable{0, 2, 7, 8};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.column, c.mark));
        state().set_sort_column(c.column);
        // The value is the mark alone, such as "▼"; the header joins it to the title of the sorted
        // column.
        state().set_sort_column_title(QString::fromUtf8(c.mark));
        for (std::size_t i = 0; i < sortable.size(); ++i) {
            EXPECT_EQ(title(sortable[i])->property("text").toString(), QString::fromUtf8(c.texts[i]));
            // The label is the text as shown, mark included.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(title(sortable[i]))->text(QAccessible::Name),
                      QString::fromUtf8(c.texts[i]));
        }
    }
    EXPECT_EQ(title(9)->property("text").toString(), QStringLiteral("★"));
}

TEST_F(ManageViewTest, OnlyTheSortableTitlesAnswerClicks) {
    QAccessible::setActive(true);
    resize(1920, 1080);
    // Indexed by table column, with nullptr where a click must do nothing. The handler receives
    // the sort column, so table column 7 reports 2, not 7.
    const std::array<const char*, 10> expected{"sort_column_clicked(0)", nullptr, "sort_column_clicked(1)", nullptr, nullptr,
                                               nullptr, nullptr, "sort_column_clicked(2)", "sort_column_clicked(3)", nullptr};
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        QQuickItem* touch = named(title(k), QStringLiteral("columnTitleTouch")).front();
        // The cursor tells the two kinds of title apart before a click: a hand over a sortable
        // one, the plain arrow over the others.
        EXPECT_EQ(touch->property("cursorShape").toInt(), expected[k] ? Qt::PointingHandCursor : Qt::ArrowCursor);
        const std::vector<std::string> wanted = expected[k] ? std::vector<std::string>{expected[k]} : std::vector<std::string>{};
        calls().clear();
        QTest::mouseClick(&quick(), Qt::LeftButton, {}, centre(title(k)));
        EXPECT_EQ(calls(), wanted);
        // Every title is a button for assistive technology; its default action is the click's.
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(title(k));
        EXPECT_EQ(button->role(), QAccessible::Button);
        calls().clear();
        // Runs the press action without any mouse event, so it proves the accessible path reaches
        // the handler by itself. For a title that does not sort, it must record nothing either.
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(calls(), wanted);
    }
}

TEST_F(ManageViewTest, FilterRowsShowTheirEntriesAndChooseThemWhenClicked) {
    const QString long_label = QStringLiteral("• Games to finish before the holidays are over, all of them");
    // The flag of an entry decides which row is highlighted. The long label is there to be cut,
    // and the empty one to show that an entry without text still takes a full row.
    state().set_platform_filter_entries({{QStringLiteral("All platforms"), false},
                                         {QStringLiteral("PC"), true},
                                         {long_label, false},
                                         {QString(), false}});
    lay_out();
    QQuickItem* list = loaded("LibraryFilterList");
    EXPECT_EQ(list->width(), 190);
    EXPECT_EQ(list->property("color").value<QColor>(), QColor(0x18, 0x1b, 0x23));
    QQuickItem* view = item("filterListView");
    std::vector<QQuickItem*> rows = named(view, QStringLiteral("LibraryFilterRow"));
    // The view may hold its rows in any order among its children, so they are sorted by y to make
    // position k stand for entry k.
    std::ranges::sort(rows, {}, &QQuickItem::y);
    ASSERT_EQ(rows.size(), 4u);
    QAccessible::setActive(true);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        QQuickItem* row = rows[k];
        // Row 1 is expected to be highlighted although row 0 was clicked in the round before: the
        // highlight comes from the entries, and the recording handler does not change them.
        const bool selected = k == 1;
        // Rows are stacked without gaps, so row 2 must start at 64. The rectangle is taken in the
        // view's coordinates, which makes the check independent of where the list stands in the
        // window.
        EXPECT_EQ(rect_in(row, view), QRectF(0, 32.0 * static_cast<double>(k), 190, 32));
        EXPECT_EQ(row->property("color").value<QColor>(), selected ? QColor(0x23, 0x27, 0x33) : QColor(Qt::transparent));
        QQuickItem* label = named(row, QStringLiteral("filterRowLabel")).front();
        EXPECT_EQ(label->x(), 12);
        // With its left edge at 12 the label ends at 182, which leaves 8 px before the right edge
        // of the 190 px row.
        EXPECT_EQ(label->width(), 170);
        EXPECT_EQ(label->property("color").value<QColor>(), selected ? QColor(0xff, 0xb4, 0x54) : QColor(0xf3, 0xf4, 0xf7));
        EXPECT_EQ(label->property("truncated").toBool(), k == 2);
        calls().clear();
        QTest::mouseClick(&quick(), Qt::LeftButton, {}, centre(row));
        EXPECT_EQ(calls(), std::vector<std::string>{fmt::format("sidebar_entry_chosen({})", k)});
        calls().clear();
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(row);
        EXPECT_EQ(button->role(), QAccessible::Button);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(calls(), std::vector<std::string>{fmt::format("sidebar_entry_chosen({})", k)});
    }
    // A refill moves the highlight; a click changes no colour by itself.
    state().set_platform_filter_entries({{QStringLiteral("All platforms"), true}, {QStringLiteral("PC"), false}});
    EXPECT_EQ(view->property("count").toInt(), 2);
    rows = named(view, QStringLiteral("LibraryFilterRow"));
    // Rows of the earlier, longer list can remain in the tree for a while, hidden or with a
    // negative index. They must be dropped before sorting, or they would be counted as entries of
    // the new list.
    std::erase_if(rows, [](QQuickItem* row) { return !row->isVisible() || row->property("index").toInt() < 0; });
    std::ranges::sort(rows, {}, &QQuickItem::y);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->property("color").value<QColor>(), QColor(0x23, 0x27, 0x33));
    EXPECT_EQ(rows[1]->property("color").value<QColor>(), QColor(Qt::transparent));
}

TEST_F(ManageViewTest, ModeSwitchesMakeTheHeaderAndTheListAnew) {
    // Both pointers are kept only to be compared later. They must not be followed once the mode
    // has changed, because the Loaders let go of these items.
    QObject* header = loaded("GameTableHeader");
    QObject* list = loaded("LibraryFilterList");
    state().set_sort_column(1);
    state().set_sort_column_title(QStringLiteral("▼"));
    state().set_play_mode(true);
    EXPECT_EQ(loaded("GameTableHeader"), nullptr);
    EXPECT_EQ(loaded("LibraryFilterList"), nullptr);
    EXPECT_EQ(loaded("ManageFooterBar"), nullptr);
    state().set_play_mode(false);
    ASSERT_NE(loaded("GameTableHeader"), nullptr);
    EXPECT_NE(loaded("GameTableHeader"), header);
    EXPECT_NE(loaded("LibraryFilterList"), list);
    // The new header was told nothing after it was made. It shows the mark because the sort column
    // and mark live in the window's state, not in the header that went away.
    EXPECT_EQ(title(2)->property("text").toString(), QStringLiteral("Year ▼"));
}

TEST_F(ManageViewTest, FooterAndEmptyNotice) {
    state().set_footer_text(QStringLiteral("5 of 1,234"));
    QQuickItem* footer = loaded("ManageFooterBar");
    EXPECT_EQ(footer->property("text").toString(), QStringLiteral("5 of 1,234"));
    EXPECT_EQ(footer->height(), 26);
    EXPECT_EQ(footer->width(), quick().width());
    EXPECT_FALSE(footer->property("truncated").toBool());
    // Far wider than any window used here, so the text must be cut. The height check after it
    // makes sure the bar does not grow to hold the text.
    state().set_footer_text(QString(400, QLatin1Char('x')));
    EXPECT_TRUE(footer->property("truncated").toBool());
    EXPECT_EQ(footer->height(), 26);

    // The title and the hint, centred as one block in the library area; a long hint wraps.
    state().set_empty_title(QStringLiteral("No games match"));
    state().set_empty_hint(QStringLiteral("Try a different search, or clear the filter. ").repeated(8));
    lay_out();
    QQuickItem* area = item("gridArea");
    QQuickItem* title_text = item("emptyTitle");
    QQuickItem* hint = item("emptyHint");
    EXPECT_EQ(rect_in(loaded("LibraryEmptyNotice"), area), QRectF(0, 0, area->width(), area->height()));
    EXPECT_EQ(title_text->width(), area->width());
    EXPECT_GT(hint->height(), 2 * title_text->height() / 22 * 14);  // several lines
    EXPECT_DOUBLE_EQ(hint->y(), title_text->y() + title_text->height() + 8);
    // Title, gap and hint count as one block, and its middle must be the middle of the area. A
    // title of 30 and a hint of 102 make 140 with the gap, so in an area of 600 the title would
    // start at 230. Half a pixel is allowed for rounding.
    EXPECT_NEAR(title_text->y() + (title_text->height() + 8 + hint->height()) / 2, area->height() / 2, 0.5);
    // The title alone decides whether the notice exists: without a hint it stays, without a title
    // it goes.
    state().set_empty_hint(QString());
    EXPECT_NE(loaded("LibraryEmptyNotice"), nullptr);
    state().set_empty_title(QString());
    EXPECT_EQ(loaded("LibraryEmptyNotice"), nullptr);
}

TEST_F(ManageViewTest, EditorColumnGeometry) {
    QQuickItem* editor = item("detailsEditor");
    // No game: the notice alone, 16 in and centred in the panel's height.
    ASSERT_NE(loaded("DetailsEditorPlaceholder"), nullptr);
    QQuickItem* notice = item("placeholderText");
    EXPECT_EQ(notice->property("text").toString(), QStringLiteral("Pick a game in the table to edit it."));
    const QRectF notice_rect = rect_in(notice, editor);
    EXPECT_EQ(notice_rect.x(), 16);
    // The panel is 340 wide, and 16 on each side leaves 308, the same width the rows of the form
    // have below.
    EXPECT_EQ(notice_rect.width(), 308);
    EXPECT_NEAR(notice_rect.center().y(), editor->height() / 2, 0.5);
    EXPECT_FALSE(item("editorForm")->isVisible());

    state().set_editor_has_game(true);
    state().set_editor_game_title(QStringLiteral("Hades"));
    state().set_editor_title_text(QStringLiteral("Hades"));
    lay_out();
    EXPECT_EQ(loaded("DetailsEditorPlaceholder"), nullptr);
    EXPECT_TRUE(item("editorForm")->isVisible());
    EXPECT_EQ(editor->width(), 340);
    const char* rows[] = {"editorTitleField", "editorYearField", "editorSeriesField",
                          "editorDeveloperField", "editorPublisherField", "editorTagsField", "editorDescriptionArea",
                          "editorStatusBox", "editorStarsBox", "editorHoursField", "editorNotesArea",
                          "editorFavoriteBox", "editorButtonRow", "editorStatusLine"};
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        // Measured against the column inside the form, not against the panel, so the scroll
        // position has no part in the result.
        const QRectF r = rect_in(item(row), item("editorColumn"));
        EXPECT_EQ(r.x(), 16);
        EXPECT_EQ(r.width(), 308);
    }
    // The heading stands 16 in from the panel's top and left, over the fields, which scroll under it.
    const QRectF heading = rect_in(item("editorHeading"), editor);
    EXPECT_EQ(heading.topLeft(), QPointF(16, 16));
    EXPECT_EQ(heading.width(), 308);
    EXPECT_EQ(rect_in(item("editorForm"), editor).y(), heading.bottom());
    EXPECT_EQ(item("editorDescriptionArea")->height(), 90);
    EXPECT_EQ(item("editorNotesArea")->height(), 70);
    for (const char* field : {"editorTitleField", "editorStatusBox", "editorSaveButton"}) EXPECT_GE(item(field)->height(), 32) << field;
    // Rows 6 apart. The fields scroll above the buttons and the status line, which end 16 above the
    // panel's foot when the fields do not fit, and follow the fields 6 below when they do.
    const QRectF label = rect_in(item("editorTitleField"), editor);
    EXPECT_GT(label.y(), heading.bottom() + 6);
    const QRectF status = rect_in(item("editorStatusLine"), editor);
    const QRectF buttons = rect_in(item("editorButtonRow"), editor);
    // The height of all the fields together, whether or not they are in view. It is read now and
    // used again after the window has grown.
    const qreal fields = item("editorForm")->property("contentHeight").toReal();
    // At this window height the fields do not fit, so the form takes exactly the room between the
    // heading and the buttons and scrolls within it.
    EXPECT_EQ(heading.bottom() + item("editorForm")->height(), buttons.y());
    EXPECT_EQ(status.bottom() + 16, editor->height());
    // Tall enough for every field to fit, so the buttons now follow the fields instead of standing
    // at the foot. The old size is then restored because the checks below depend on the form being
    // squeezed.
    resize(1280, 1200);
    EXPECT_EQ(rect_in(item("editorButtonRow"), editor).y(), heading.bottom() + fields);
    resize(1280, 720);

    // A long message wraps and the footer grows into the fields' room; a long title stays one cut line.
    const qreal before = item("editorForm")->height();
    state().set_editor_status(QStringLiteral("Couldn't save, and nothing was changed: the disk is full. ").repeated(4));
    state().set_editor_game_title(QStringLiteral("A Title Far Too Long For The Panel To Show On One Line Of Text"));
    lay_out();
    EXPECT_LT(item("editorForm")->height(), before - 24);
    // The status line must grow upwards: its lower edge stays 16 above the foot, and the form
    // gives up the height.
    EXPECT_EQ(rect_in(item("editorStatusLine"), editor).bottom() + 16, editor->height());
    EXPECT_TRUE(item("editorHeading")->property("truncated").toBool());
    EXPECT_EQ(item("editorHeading")->property("lineCount").toInt(), 1);
    // A right-to-left title starts at the heading's left edge, as every title does.
    for (const char* title : {"שלום עולם Hebrew", "مرحبا بالعالم Arabic"}) {
        state().set_editor_game_title(QString::fromUtf8(title));
        lay_out();
        // Qt Quick can turn the alignment round by itself for right-to-left text, so the effective
        // value is read: it tells where the text really starts.
        EXPECT_EQ(item("editorHeading")->property("effectiveHorizontalAlignment").toInt(), Qt::AlignLeft) << title;
    }

    // Play mode: the panel is 0 wide and unseen, and keeps its values.
    state().set_play_mode(true);
    lay_out();
    EXPECT_EQ(editor->width(), 0);
    EXPECT_FALSE(editor->isVisible());
    state().set_play_mode(false);
    lay_out();
    EXPECT_EQ(item("editorTitleField")->property("text").toString(), QStringLiteral("Hades"));
    EXPECT_TRUE(item("editorForm")->isVisible());
}

// The editor with a game to edit and helpers for following the keyboard. The form is hidden until
// there is a game, and a hidden field cannot take active focus, so the set-up must come before any
// key is sent.
class EditorKeysTest : public ManageViewTest {
protected:
    void SetUp() override {
        ManageViewTest::SetUp();
        state().set_editor_has_game(true);
        lay_out();
    }
    QString text_of(const char* field) { return item(field)->property("text").toString(); }
    // The name sits in a static string so that the returned pointer stays valid after the call.
    // The next call overwrites it, so copy the name to keep it, as the Tab test does by storing it
    // in a std::string. With nothing focused the name is empty.
    const char* focused() {
        QQuickItem* it = quick().activeFocusItem();
        static std::string name;
        name = it ? it->objectName().toStdString() : std::string();
        return name.c_str();
    }
};

TEST_F(EditorKeysTest, SaveAndLeaveKeys) {
    // A case expects either a save, which leaves the focus where it was, or a move to the game
    // grid without a save, or plain typing that does neither. A null typed text marks a control
    // that has no text to compare.
    const struct {
        const char* name;
        const char* field;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool saves;
        bool leaves;
        const char* typed;  // what the field holds afterwards
    } cases[] = {
        {"Ctrl+S in Notes", "editorNotesField", Qt::Key_S, Qt::ControlModifier, true, false, ""},
        {"Meta+S in Notes", "editorNotesField", Qt::Key_S, Qt::MetaModifier, true, false, ""},
        {"Ctrl+Shift+S in Title", "editorTitleField", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, true, false, ""},
        {"Ctrl+Alt+S in Year", "editorYearField", Qt::Key_S, Qt::ControlModifier | Qt::AltModifier, true, false, ""},
        {"s in Title", "editorTitleField", Qt::Key_S, Qt::NoModifier, false, false, "s"},
        {"Enter in Hours", "editorHoursField", Qt::Key_Return, Qt::NoModifier, true, false, ""},
        {"Enter in Tags", "editorTagsField", Qt::Key_Enter, Qt::KeypadModifier, true, false, ""},
        {"Enter in Description", "editorDescriptionField", Qt::Key_Return, Qt::NoModifier, false, false, "\n"},
        {"Escape in Title", "editorTitleField", Qt::Key_Escape, Qt::NoModifier, false, true, ""},
        {"Shift+Escape in Notes", "editorNotesField", Qt::Key_Escape, Qt::ShiftModifier, false, true, ""},
        {"Ctrl+Escape on Favorite", "editorFavoriteBox", Qt::Key_Escape, Qt::ControlModifier, false, true, nullptr},
        {"Alt+Escape on Save", "editorSaveButton", Qt::Key_Escape, Qt::AltModifier, false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* field : {"editorTitleField", "editorYearField", "editorTagsField", "editorHoursField"})
            item(field)->setProperty("text", QString());
        // The two multi-line boxes are emptied through the state, the single-line fields through
        // their own text. Either way each case starts from empty fields, so whatever a field holds
        // afterwards was typed by the key of that case.
        state().set_editor_notes_text({});
        state().set_editor_description_text({});
        calls().clear();
        item(c.field)->forceActiveFocus();
        // Sent to the window, not to the field, so the key takes the same way as a real one: first
        // to the item with focus, then on to whatever handles the shortcut.
        QTest::keyClick(&quick(), c.key, c.modifiers);
        EXPECT_EQ(calls(), c.saves ? std::vector<std::string>{"save_details()"} : std::vector<std::string>{});
        EXPECT_STREQ(focused(), c.leaves ? "gameGridList" : c.field);
        // This catches a shortcut that also types. Ctrl+S has to leave the field empty, and a
        // plain s has to arrive as text.
        if (c.typed != nullptr) {
            EXPECT_EQ(text_of(c.field), QString::fromUtf8(c.typed));
        }
    }
    // What was typed is the window's value at once.
    item("editorNotesField")->forceActiveFocus();
    QTest::keyClick(&quick(), Qt::Key_O);
    QTest::keyClick(&quick(), Qt::Key_K);
    EXPECT_EQ(state().editor_notes_text(), QStringLiteral("ok"));
}

TEST_F(EditorKeysTest, TabWalksTheControlsInFormOrder) {
    const std::vector<std::string> order{
        "editorTitleField", "editorYearField", "editorSeriesField", "editorDeveloperField", "editorPublisherField",
        "editorTagsField", "editorDescriptionField", "editorStatusBox", "editorStarsBox", "editorHoursField",
        "editorNotesField", "editorFavoriteBox", "editorSaveButton", "editorRevertButton", "editorDetailsButton"};
    item("editorTitleField")->forceActiveFocus();
    std::vector<std::string> forward{focused()};
    // The starting field is already in the list, so 14 presses give the 15 names. The walk back
    // works the same way, starting from the last button.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(&quick(), Qt::Key_Tab);
        forward.push_back(focused());
    }
    EXPECT_EQ(forward, order);
    std::vector<std::string> backward{focused()};
    for (std::size_t i = 1; i < order.size(); ++i) {
        // Qt reports Shift+Tab as the separate key Backtab with Shift held, so that pair is what
        // must be sent.
        QTest::keyClick(&quick(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.push_back(focused());
    }
    // The names were gathered from last to first; turned round, they can be compared with the same
    // order.
    std::ranges::reverse(backward);
    EXPECT_EQ(backward, order);
    // The walk passes through the description box in both directions, and a multi-line box would
    // normally take Tab as a character.
    EXPECT_EQ(state().editor_description_text(), QString());  // Tab typed nothing
}

// The wheel over a multi-line box scrolls the box while it holds more text than it shows, and the
// editor's form when it holds less; over the caption above the box, the form.
TEST_F(EditorKeysTest, TheWheelOverATextBoxScrollsWhatHasMoreToShow) {
    // Low enough that the form cannot show all its fields. If they all fitted, the form could not
    // scroll and the cases below would prove nothing.
    resize(1280, 420);
    lay_out();
    QQuickItem* form = item("editorForm");
    QQuickItem* rows = item("editorColumn");
    ASSERT_GT(form->property("contentHeight").toReal(), form->height()) << "the form must scroll";
    const auto y_of = [](QQuickItem* view) { return view->property("contentY").toReal(); };
    // The largest contentY a view can have. It is held at 0 for content shorter than the view,
    // where the difference would be negative.
    const auto lowest = [](QQuickItem* view) { return std::max(0.0, view->property("contentHeight").toReal() - view->height()); };
    // A notch up, a second after the last turn, as a hand turns it: a view takes turns at one moment
    // as one. A notch flicks, and the view glides on for a moment.
    const auto turn_wheel_up = [&](QQuickItem* over, QQuickItem* box) {
        const QPointF at = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
        // An angle of 120 is one notch of an ordinary wheel, and a positive value turns it up, so
        // a view that takes it must end with a smaller contentY.
        QWheelEvent wheel(at, quick().mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Static, so the time goes on rising over all the turns of the test and does not start
        // again with each box or case.
        static quint64 when = 0;
        when += 1000;
        wheel.setTimestamp(when);
        QCoreApplication::sendEvent(&quick(), &wheel);
        QTest::qWait(400);
        // Both views are stopped, whichever of them moved. A glide still under way would change
        // contentY between the reads that follow, or carry over into the next case.
        for (QQuickItem* view : {form, box}) QMetaObject::invokeMethod(view, "cancelFlick");
    };
    const QString long_text = QStringLiteral("A line of the text.\n").repeated(20);
    const struct {
        const char* box;
        // A pointer to the setter lets one loop fill either box through the state.
        void (MainWindowState::*set)(QString);
    } boxes[] = {{"editorDescriptionArea", &MainWindowState::set_editor_description_text},
                 {"editorNotesArea", &MainWindowState::set_editor_notes_text}};
    for (const auto& b : boxes) {
        QQuickItem* box = item(b.box);
        // The caption is the child just before the box in the column. Placing another item between
        // the two would make this pick the wrong one.
        QQuickItem* caption = rows->childItems().at(rows->childItems().indexOf(box) - 1);
        const struct {
            const char* name;
            QString text;
            bool box_scrolls;
        } cases[] = {
            {"a short text", QStringLiteral("A roguelike."), false},
            {"an empty one", QString(), false},
            {"one longer than the box", long_text, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("{}, {}", b.box, c.name));
            (state().*b.set)(c.text);
            lay_out();
            // The box in the form's view, the form free to scroll back up, the box at its end.
            form->setProperty("contentY", std::min(box->mapToItem(rows, QPointF()).y() - 30, lowest(form)));
            // At its end the longer text has room to scroll up. For text that fits, the end is 0
            // and the box has nowhere to go.
            box->setProperty("contentY", lowest(box));
            const qreal form_before = y_of(form);
            const qreal box_before = y_of(box);
            // At the very top the form could not move up any further, and a turn that reached it
            // would look like one that did not.
            ASSERT_GT(form_before, 0);
            EXPECT_EQ(box_before > 0, c.box_scrolls);
            turn_wheel_up(box, box);
            if (c.box_scrolls) {
                EXPECT_LT(y_of(box), box_before);
                // The form had room to move as well, so its standing still shows that the box kept
                // the turn to itself.
                EXPECT_EQ(y_of(form), form_before);
            } else {
                EXPECT_EQ(y_of(box), box_before);
                EXPECT_LT(y_of(form), form_before);
            }
        }
        // Over the caption the form scrolls, whatever the box holds.
        form->setProperty("contentY", std::min(box->mapToItem(rows, QPointF()).y() - 30, lowest(form)));
        const qreal form_before = y_of(form);
        // The cases end with the long text, so the box itself could still scroll here; the turn
        // goes to the form because the pointer is over the caption.
        turn_wheel_up(caption, box);
        EXPECT_LT(y_of(form), form_before) << b.box;
    }
}

// A long value that the program puts into a field shows from its start; in the field the person
// is typing in, the cursor stays where the typing left it.
TEST_F(EditorKeysTest, AFilledFieldShowsTheStartOfItsText) {
    const QString tags = QStringLiteral("Sports, Multiplayer, Adventure, Simulation, Strategy, Puzzle");
    // Where the first letter stands in the field's own coordinates. It is 0 or more while the
    // start of the text is in view and becomes negative once the field has scrolled along.
    const auto first_letter_x = [&](const char* field) {
        QRectF at;
        QMetaObject::invokeMethod(item(field), "positionToRectangle", Q_RETURN_ARG(QRectF, at), Q_ARG(int, 0));
        return at.x();
    };
    // Neither field has been given focus by the test, so these values come in as a fill by the
    // program. The text is long enough that showing its end would push the first letter out on the
    // left.
    state().set_editor_tags_text(tags);
    state().set_editor_title_text(tags);
    lay_out();
    EXPECT_GE(first_letter_x("editorTagsField"), 0);
    EXPECT_GE(first_letter_x("editorTitleField"), 0);

    item("editorTagsField")->forceActiveFocus();
    // Moves the cursor behind the last letter, so the typing adds to the text instead of landing
    // inside it.
    QTest::keyClick(&quick(), Qt::Key_End);
    for (const char key : std::string_view(", Racing")) QTest::keyClick(&quick(), key);
    EXPECT_EQ(state().editor_tags_text(), tags + QStringLiteral(", Racing"));
    // Each typed letter goes to the state and could come back as a fill. If that were treated like
    // a new value, the cursor would jump to the start in the middle of a word.
    EXPECT_EQ(item("editorTagsField")->property("cursorPosition").toInt(), (tags + QStringLiteral(", Racing")).size());
    EXPECT_LT(first_letter_x("editorTagsField"), 0);  // scrolled to the cursor at the end
}

TEST_F(EditorKeysTest, ChoiceBoxesAndTheTickAreTheWindowsValues) {
    QQuickItem* status = item("editorStatusBox");
    QQuickItem* stars = item("editorStarsBox");
    EXPECT_EQ(status->property("count").toInt(), 5);
    EXPECT_EQ(stars->property("count").toInt(), 6);
    const QStringList star_texts{QStringLiteral("None"), QStringLiteral("★"), QStringLiteral("★★"), QStringLiteral("★★★"),
                                 QStringLiteral("★★★★"), QStringLiteral("★★★★★")};
    for (int i = 0; i < 6; ++i) {
        QString shown;
        // Asks the box for the text of an entry by index, so all six can be checked without
        // opening the list or changing the choice.
        QMetaObject::invokeMethod(stars, "textAt", Q_RETURN_ARG(QString, shown), Q_ARG(int, i));
        EXPECT_EQ(shown, star_texts[i]);
    }
    // The person's choice writes the index; a later fill from the program still shows.
    status->forceActiveFocus();
    // Each Down moves the choice on by one with the list closed, so three presses lead from index
    // 0 to 3.
    for (int i = 0; i < 3; ++i) QTest::keyClick(&quick(), Qt::Key_Down);
    EXPECT_EQ(state().editor_status_index(), 3);
    // Goes back to an index other than the one chosen by key. If the person's choice had cut the
    // link from state to box, the box would stay at 3.
    state().set_editor_status_index(2);
    EXPECT_EQ(status->property("currentIndex").toInt(), 2);
    EXPECT_EQ(status->property("displayText").toString(), QStringLiteral("Playing"));
    state().set_editor_stars_index(2);
    EXPECT_EQ(stars->property("displayText").toString(), QStringLiteral("★★"));

    item("editorFavoriteBox")->forceActiveFocus();
    QTest::keyClick(&quick(), Qt::Key_Space);
    EXPECT_TRUE(state().editor_favorite_checked());
    // Choosing and ticking only change values in the state; no save or other handler may run from
    // them.
    EXPECT_TRUE(calls().empty());

    // The hours hint shows only while the field is empty.
    EXPECT_EQ(item("editorHoursField")->property("placeholderText").toString(), QStringLiteral("For example 12 or 7.5"));
}

}  // namespace
}  // namespace velto::ui::testing
