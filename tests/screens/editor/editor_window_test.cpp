// The Manage editor and table in the running program's window, driven by real clicks and keys: a
// click on a table row or on an entry of the filter list (the chosen one too) takes the keyboard from
// the editor, so does a save that moves the game out of the view, a held key has the editor read only
// the game it stops on, a refused edit holds the table's
// selection on its game until Revert, the table's rows show and read out the games of a new result
// however few, and what was typed and not saved is in the library file after the window closes or the
// program is asked to stop.
#include "window_checks.hpp"
#include "window_pictures.hpp"

#include "platform/desktop_session.hpp"
#include "storage/library.hpp"
#include "backend/db_thread.hpp"
#include "ui/grid_model.hpp"
#include "ui/ui_state.hpp"

#include <QAccessible>
#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <set>
#include <unistd.h>

namespace velto::testing {
namespace {

class EditorWindowTest : public ::testing::Test {
protected:
    virtual PictureOptions options() { return {.games = 30}; }

    void SetUp() override {
        auto started = PictureSession::start(options());
        ASSERT_TRUE(started.has_value()) << started.error();
        session = std::move(*started);
        ASSERT_TRUE(session->wait_for_library());
        quick().requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&quick()));
        ASSERT_TRUE(loaded_on(0));
    }

    QQuickWindow& quick() { return session->window().quick_window(); }
    ui::MainWindowState& state() { return session->state(); }
    QQuickItem* item(const char* name) { return find_in(quick().contentItem(), QString::fromUtf8(name)); }
    static QQuickItem* find_in(QQuickItem* it, const QString& name) {
        if (it->objectName() == name) return it;
        for (QQuickItem* child : it->childItems())
            if (QQuickItem* found = find_in(child, name)) return found;
        return nullptr;
    }
    static QPoint centre(QQuickItem* it) { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint(); }

    // The game at grid index `index` fills the editor.
    bool loaded_on(int index) {
        return session->settle_until([&] {
            return state().details_game_index() == index && state().editor_has_game() &&
                   state().editor_game_title() != QStringLiteral("Loading…") && state().editor_form_loaded();
        });
    }
    // A left click on the table row of grid index `index`.
    void click_row(int index) {
        QQuickItem* list = item("gameGridList");
        ASSERT_NE(list, nullptr);
        const double h = state().grid_row_height();
        const QPointF at(list->width() / 3, (index + 0.5) * h - list->property("contentY").toDouble());
        QTest::mouseClick(&quick(), Qt::LeftButton, {}, list->mapToScene(at).toPoint());
    }
    // A left click on a named item; one of the editor's is scrolled into the editor's view first.
    void click(const char* name) {
        QQuickItem* it = item(name);
        ASSERT_NE(it, nullptr) << name;
        if (QQuickItem* form = item("editorForm"); form != nullptr && form->isAncestorOf(it)) {
            const double top = it->mapToItem(form, QPointF(0, 0)).y();
            const double y = form->property("contentY").toDouble();
            if (top < 0 || top + it->height() > form->height())
                form->setProperty("contentY", std::max(0.0, y + top + it->height() - form->height()));
            session->settle();
        }
        QTest::mouseClick(&quick(), Qt::LeftButton, {}, centre(it));
    }
    bool focus_in(const char* name) {
        QQuickItem* it = item(name);
        for (QQuickItem* f = quick().activeFocusItem(); f != nullptr; f = f->parentItem())
            if (f == it) return true;
        return false;
    }
    // Clicks into a field and types `text` over what it holds.
    void type_into(const char* field, const QString& text) {
        click(field);
        ASSERT_TRUE(focus_in(field)) << field;
        QTest::keyClick(&quick(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) QTest::keyClick(&quick(), c.toLatin1());
    }
    std::string stored_title(std::int64_t id, std::string column = "title") {
        auto conn = storage::open_library_read_only(session->data_dir() / storage::LIBRARY_FILE_NAME);
        EXPECT_TRUE(conn);
        auto value = conn->query_value<std::optional<std::string>>(
            "SELECT CAST(" + column + " AS TEXT) FROM games WHERE id = ?", id);
        EXPECT_TRUE(value);
        return value && *value && **value ? ***value : std::string("NULL");
    }
    std::int64_t selected_id() {
        std::int64_t id = 0;
        ui::with_ui_state([&](ui::UiState& s) { id = s.editor_game_id; });
        return id;
    }
    // The filter list's entry whose label is `label`.
    QQuickItem* filter_entry(const QString& label) {
        QQuickItem* found = nullptr;
        walk_items(quick().contentItem(), [&](QQuickItem* it) {
            if (it->objectName() == QStringLiteral("filterRowLabel") && it->property("text").toString() == label)
                found = it->parentItem();
        });
        return found;
    }
    // A left click on the filter list's entry `label`; then the result of its query fills the table
    // and the editor.
    void choose_filter(const QString& label) {
        QQuickItem* entry = filter_entry(label);
        ASSERT_NE(entry, nullptr) << label.toStdString();
        const std::uint64_t asked = queries();
        QTest::mouseClick(&quick(), Qt::LeftButton, {}, centre(entry));
        ASSERT_TRUE(session->settle_until([&] { return queries() > asked && result_shown(); })) << label.toStdString();
    }
    static std::uint64_t queries() { return PictureSession::queries_asked(); }
    // The last query's result fills the view, and the editor holds its selected game.
    bool result_shown() {
        return PictureSession::result_shown() && state().editor_has_game() && state().editor_form_loaded() &&
               state().editor_game_title() != QStringLiteral("Loading…");
    }
    // The first column of every row that `sql` reads from the library.
    std::vector<std::string> read_texts(const std::string& sql) {
        std::vector<std::string> texts;
        auto conn = storage::open_library_read_only(session->data_dir() / storage::LIBRARY_FILE_NAME);
        EXPECT_TRUE(conn);
        if (!conn) return texts;
        auto stmt = conn->prepare(sql);
        EXPECT_TRUE(stmt);
        while (stmt && stmt->step().value_or(false)) texts.push_back(stmt->get<std::string>(0).value_or(""));
        return texts;
    }
    // The platform with the most games, as the filter list names it.
    QString largest_platform() {
        const auto names = read_texts(
            "SELECT p.name FROM games g JOIN platforms p ON p.id = g.platform_id GROUP BY p.id ORDER BY COUNT(*) DESC LIMIT 1");
        EXPECT_EQ(names.size(), 1u);
        return names.empty() ? QString() : QString::fromStdString(names.front());
    }

    std::unique_ptr<PictureSession> session;
};

TEST_F(EditorWindowTest, AClickOnATableRowTakesTheKeyboardFromTheEditor) {
    const QString first = state().editor_title_text();
    click("editorTitleField");
    ASSERT_TRUE(focus_in("editorTitleField"));
    click_row(2);
    ASSERT_TRUE(loaded_on(2));
    EXPECT_TRUE(focus_in("gameGridList"));
    const QString third = state().editor_title_text();
    // I opens the details screen of the picked game; nothing is typed into the editor.
    QTest::keyClick(&quick(), Qt::Key_I);
    EXPECT_TRUE(session->settle_until([&] { return state().details_open(); }));
    EXPECT_EQ(state().editor_title_text(), third);
    EXPECT_NE(third, first);
}

// The games whose details reached the editor's screen code, in the order they came.
std::vector<std::int64_t>& details_read() {
    static std::vector<std::int64_t> read;
    return read;
}
void (*app_details_arrived)(ui::UiState&, const backend::db_result::Details&) = nullptr;
void count_details(ui::UiState& state, const backend::db_result::Details& details) {
    details_read().push_back(details.game_id);
    app_details_arrived(state, details);
}

// A held Down moves the selection with every repeat of the key: the editor reads the game of the
// press, then only the game that the repeat stops on, which it shows once the selection rests; Enter
// goes into the form of that game.
TEST_F(EditorWindowTest, AHeldKeyReadsOnlyTheGameItStopsOn) {
    details_read().clear();
    std::vector<std::int64_t> ids;
    ui::with_ui_state([&](ui::UiState& s) {
        app_details_arrived = s.details_arrived;
        s.details_arrived = count_details;
        for (std::uint64_t i = 0; i < 8; ++i) ids.push_back((*s.grid_model->ids)[i]);
    });
    ASSERT_TRUE(focus_in("gameGridList"));
    const auto down = [&](bool repeat) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&quick(), &press);
    };
    down(false);
    for (int repeat = 0; repeat < 5; ++repeat) down(true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&quick(), &release);
    ASSERT_TRUE(loaded_on(6));
    EXPECT_EQ(details_read(), (std::vector<std::int64_t>{ids[1], ids[6]}));
    EXPECT_EQ(selected_id(), ids[6]);
    // A repeat and Enter before the rest: the form reads the game the repeat reached at once, not
    // when the rest is over (here never).
    down(true);
    QTest::keyClick(&quick(), Qt::Key_Return);
    ui::with_ui_state([](ui::UiState& s) { s.editor_rest_timer->stop(); });
    ASSERT_TRUE(loaded_on(7));
    EXPECT_TRUE(focus_in("editorTitleField"));
    EXPECT_EQ(details_read().back(), ids[7]);
    ui::with_ui_state([&](ui::UiState& s) { s.details_arrived = app_details_arrived; });
}

TEST_F(EditorWindowTest, ARefusedEditHoldsTheSelectionUntilRevert) {
    const std::int64_t first = selected_id();
    const QString year = state().editor_year_text();
    type_into("editorYearField", QStringLiteral("abcd"));
    QTest::keyClick(&quick(), Qt::Key_Return);
    const QString refusal = QStringLiteral("\"abcd\" isn't a year. Use four digits, like 1998, or leave it empty.");
    EXPECT_EQ(state().editor_status(), refusal);

    // A click on another row: the editor can't leave its game, so the table stays on it too.
    click_row(3);
    session->settle();
    EXPECT_EQ(state().editor_status(), QStringLiteral("Not saved yet: ") + refusal);
    EXPECT_EQ(state().details_game_index(), 0);
    EXPECT_EQ(selected_id(), first);
    EXPECT_EQ(state().editor_year_text(), QStringLiteral("abcd"));

    // Revert puts the record back, and the selection moves with the next click.
    click("editorRevertButton");
    EXPECT_EQ(state().editor_status(), QStringLiteral("Changes undone."));
    EXPECT_EQ(state().editor_year_text(), year);
    click_row(3);
    ASSERT_TRUE(loaded_on(3));
    EXPECT_NE(selected_id(), first);
    EXPECT_EQ(stored_title(first, "release_year"), year.isEmpty() ? "NULL" : year.toStdString());
}

// Title clicked into, then an entry of the filter list clicked: the keyboard leaves the editor, so the
// I pressed next opens the details of the newly picked game instead of typing into its title. The
// same again on the entry that is already chosen.
TEST_F(EditorWindowTest, AClickInTheFilterListTakesTheKeyboardFromTheEditor) {
    const QString platform = largest_platform();
    for (const char* round : {"an entry not chosen yet", "the entry already chosen"}) {
        SCOPED_TRACE(round);
        click("editorTitleField");
        ASSERT_TRUE(focus_in("editorTitleField"));
        choose_filter(platform);
        EXPECT_TRUE(focus_in("gameGridList"));
        const std::int64_t picked = selected_id();
        const QString title = state().editor_title_text();
        QTest::keyClick(&quick(), Qt::Key_I);
        EXPECT_TRUE(session->settle_until([&] { return state().details_open(); }));
        EXPECT_EQ(state().editor_title_text().toStdString(), title.toStdString());
        EXPECT_EQ(stored_title(picked), title.toStdString());
        QTest::keyClick(&quick(), Qt::Key_Escape);
        ASSERT_TRUE(session->settle_until([&] { return !state().details_open(); }));
    }
}

// A library of a few hundred games. The table's rows as a person sees them and as assistive technology reads them: those in view show, and are read out as, the
// games of their rows, with nothing else read out beside them.
class ManageTableTest : public EditorWindowTest {
protected:
    PictureOptions options() override { return {.games = 300, .reduced_motion = false}; }

    // A right click on the table row of grid index `index`, then the game menu's "New collection…",
    // the name typed and Enter: the collection holds that one game.
    void make_collection(int index, const QString& name) {
        QQuickItem* list = item("gameGridList");
        ASSERT_NE(list, nullptr);
        const double h = state().grid_row_height();
        const QPointF at(list->width() / 3, (index + 0.5) * h - list->property("contentY").toDouble());
        QTest::mouseClick(&quick(), Qt::RightButton, {}, list->mapToScene(at).toPoint());
        ASSERT_TRUE(session->settle_until([&] { return state().menu_open(); }));
        session->settle();
        QQuickItem* entry = nullptr;
        walk_items(quick().contentItem(), [&](QQuickItem* it) {
            if (on_screen(it) && it->property("text").toString() == QStringLiteral("New collection…")) entry = it;
        });
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(&quick(), Qt::LeftButton, {}, centre(entry));
        session->settle();
        for (const QChar c : name) QTest::keyClick(&quick(), c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::keyClick(&quick(), Qt::Key_Return);
        ASSERT_TRUE(session->settle_until([&] { return filter_entry(QStringLiteral("• ") + name) != nullptr; }));
    }

    void expect_rows_show_their_games() {
        std::vector<std::pair<std::string, std::string>> expected;  // title, accessible label
        ui::with_ui_state([&](ui::UiState& s) {
            for (std::uint64_t i = 0; i < s.game_count; ++i) {
                const ui::GameTile tile = ui::grid_model::grid_model_tile_at(*s.grid_model, i);
                expected.emplace_back(tile.title.toStdString(), tile.accessible_label.toStdString());
            }
        });
        QQuickItem* list = item("gameGridList");
        ASSERT_NE(list, nullptr);
        const double top = list->property("contentY").toDouble();
        std::size_t shown = 0;
        walk_items(list, [&](QQuickItem* cells) {
            if (cells->objectName() != QStringLiteral("cellsLayout") || !on_screen(cells)) return;
            const QRectF at = cells->mapRectToItem(list, QRectF(0, 0, cells->width(), cells->height()));
            if (at.bottom() <= 0 || at.top() >= list->height()) return;
            const int index = cells->property("game_index").toInt();
            SCOPED_TRACE(index);
            ASSERT_LT(static_cast<std::size_t>(index), expected.size());
            EXPECT_NEAR(at.top() + top, index * state().grid_row_height(), 0.5);
            EXPECT_EQ(cells->property("texts").toStringList().value(0).toStdString(), expected[index].first);
            EXPECT_EQ(cells->property("accessible_label").toString().toStdString(), expected[index].second);
            ++shown;
        });
        EXPECT_GE(shown, std::min<std::size_t>(expected.size(), 5));
        // Selected, and so drawn and announced to assistive technology as the focused row: the row of
        // the selected game alone, never a row item that shows no game or that the list keeps for reuse.
        int selected_rows = 0;
        walk_items(list, [&](QQuickItem* cells) {
            if (cells->objectName() != QStringLiteral("cellsLayout") || !cells->property("holds_selection").toBool())
                return;
            ++selected_rows;
            EXPECT_TRUE(on_screen(cells)) << "a row item that the list keeps for reuse holds the selection";
            EXPECT_EQ(cells->property("game_index").toInt(), state().details_game_index());
        });
        EXPECT_EQ(selected_rows, 1);
        // Read out: the list's items that show, each the row of one of the view's games at that row's
        // place (the list may keep a row or two just outside its view), none twice. A row item that
        // the list keeps for reuse must not be read out.
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        ASSERT_NE(table, nullptr);
        std::set<std::string> read;
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface* row = table->child(i);
            auto* row_item = qobject_cast<QQuickItem*>(row->object());
            if (row->role() != QAccessible::ListItem || row->state().invisible || row_item == nullptr) continue;
            const std::string name = row->text(QAccessible::Name).toStdString();
            SCOPED_TRACE(name);
            EXPECT_TRUE(on_screen(row_item)) << "read out from a row item that the list keeps for reuse";
            EXPECT_TRUE(read.insert(name).second) << "read out twice";
            const auto game = std::ranges::find(expected, name, [](const auto& shown_game) { return shown_game.second; });
            ASSERT_NE(game, expected.end()) << "no game of the view";
            const QRectF at = row_item->mapRectToItem(list, QRectF(0, 0, row_item->width(), row_item->height()));
            EXPECT_NEAR(at.top() + top, static_cast<double>(game - expected.begin()) * state().grid_row_height(), 0.5);
        }
        EXPECT_GE(read.size(), shown);
    }
};

// A search, a game retitled so that the search no longer finds it, Ctrl+S: the editor goes over to
// another game of the search, and the keyboard to the table, so a letter typed next types into no
// field of that game (Q is no shortcut of the table) and moving on saves nothing into it.
TEST_F(ManageTableTest, ASaveThatMovesTheGameOutOfTheViewHandsTheKeyboardToTheTable) {
    // The word of four letters or more that most titles share: the other games of the search stay.
    std::map<QString, int> counts;
    for (const std::string& title : read_texts("SELECT title FROM games"))
        for (const QString& part : QString::fromStdString(title).toLower().split(QLatin1Char(' ')))
            if (part.size() >= 4 && std::ranges::all_of(part, [](QChar c) { return c.isLetter(); })) ++counts[part];
    ASSERT_FALSE(counts.empty());
    const QString word = std::ranges::max_element(counts, {}, [](const auto& entry) { return entry.second; })->first;
    ASSERT_FALSE(QStringLiteral("lonely island").contains(word));
    click("searchField");
    for (const QChar c : word) QTest::keyClick(&quick(), c.toLatin1());
    ASSERT_TRUE(session->settle_until([&] { return result_shown() && state().view_game_count() >= 3; }))
        << word.toStdString() << " finds " << state().view_game_count() << " games";
    click_row(0);
    ASSERT_TRUE(loaded_on(0));
    const std::int64_t renamed = selected_id();
    type_into("editorTitleField", QStringLiteral("Lonely Island"));
    QTest::keyClick(&quick(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(session->settle_until([&] { return result_shown() && selected_id() != renamed; }));
    EXPECT_EQ(stored_title(renamed), "Lonely Island");
    EXPECT_TRUE(focus_in("gameGridList"));
    const std::int64_t next = selected_id();
    const std::string next_title = stored_title(next);
    QTest::keyClick(&quick(), Qt::Key_Q, Qt::ShiftModifier);
    EXPECT_EQ(state().editor_title_text().toStdString(), next_title);
    QTest::keyClick(&quick(), Qt::Key_Down);
    ASSERT_TRUE(session->settle_until([&] { return selected_id() != next && state().editor_form_loaded(); }));
    session->settle();
    EXPECT_EQ(stored_title(next), next_title);
}

// A one-game collection "Couch" made from the game menu, then three times over: the largest platform,
// Page Down, the collection "• Couch".
TEST_F(ManageTableTest, AOneGameCollectionAfterAScrolledListShowsAndReadsOutItsOneGame) {
    QAccessible::setActive(true);
    make_collection(3, QStringLiteral("Couch"));
    const QString platform = largest_platform();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        choose_filter(platform);
        ASSERT_GT(state().view_game_count(), 60);
        session->settle(std::chrono::milliseconds(1200));
        expect_rows_show_their_games();
        QTest::keyClick(&quick(), Qt::Key_PageDown);
        ASSERT_TRUE(session->settle_until([&] { return result_shown() && state().details_game_index() > 0; }));
        // As long as a person takes to look: the glide has ended and the list has drawn its frames.
        session->settle(std::chrono::milliseconds(1200));
        expect_rows_show_their_games();
        choose_filter(QStringLiteral("• Couch"));
        ASSERT_EQ(state().view_game_count(), 1);
        session->settle();
        expect_rows_show_their_games();
        EXPECT_EQ(state().editor_title_text().toStdString(), stored_title(selected_id()));
    }
}

// Typed and not saved: a title (saved at the end) and a year that is no year (never written).
// Closing the window, a termination signal, and closing after a switch to Play mode each end the
// event loop, and the program's shut-down saves the title. One ending a process: once the loop has
// ended, the program runs nothing posted to it any more.
class ClosingTest : public EditorWindowTest {
protected:
    void type_close_and_check(bool play_first, bool signal) {
        const std::int64_t game = selected_id();
        const std::string year = stored_title(game, "release_year");
        type_into("editorTitleField", QStringLiteral("Typed before closing"));
        type_into("editorYearField", QStringLiteral("abcd"));
        QTest::keyClick(&quick(), Qt::Key_Escape);  // back to the table
        if (play_first) {
            QTest::keyClick(&quick(), Qt::Key_M);
            ASSERT_TRUE(session->settle_until([&] { return state().play_mode(); }));
        }
        if (signal) {
            platform::quit_on_termination_signals();
            QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
        } else {
            QTimer::singleShot(0, [this] { quick().close(); });
        }
        bool ended_by_limit = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&] {
            ended_by_limit = true;
            QCoreApplication::quit();
        });
        limit.start(60000);
        QApplication::exec();
        ASSERT_FALSE(ended_by_limit) << "the event loop did not end";
        session->stop();
        EXPECT_EQ(stored_title(game), "Typed before closing");
        EXPECT_EQ(stored_title(game, "release_year"), year);
    }
};

TEST_F(ClosingTest, TheWindowClosed) { type_close_and_check(false, false); }
TEST_F(ClosingTest, ATerminationSignal) { type_close_and_check(false, true); }
TEST_F(ClosingTest, TheWindowClosedInPlayMode) { type_close_and_check(true, false); }

}  // namespace
}  // namespace velto::testing
