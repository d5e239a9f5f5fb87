// The Manage editor in the running program's window, driven by real clicks and keys: a click on a
// table row takes the keyboard from the editor, a refused edit holds the table's selection on its
// game until Revert, and what was typed and not saved is in the library file after the window
// closes or the program is asked to stop.
#include "window_pictures.hpp"

#include "platform/desktop_session.hpp"
#include "storage/library.hpp"

#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace velto::testing {
namespace {

class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = PictureSession::start({.games = 30});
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
