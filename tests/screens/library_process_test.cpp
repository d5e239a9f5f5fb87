// Velto as a person runs it, offscreen on a generated library: keys through the window move the
// selection, typing in the search field narrows the list and the count follows, and a controller's
// d-pad (SDL's virtual controller) moves the selection in Play mode.
#include "../ui/window_fixture.hpp"

#include "app/startup.hpp"
#include "input/sdl_session.hpp"
#include "library_generator.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "support/virtual_pad.hpp"
#include "ui/ui_state.hpp"

#include <SDL.h>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace velto::screens {
namespace {

constexpr int GAMES = 300;  // some of them hidden or not games: the list shows fewer

using ui::testing::wait_until;

class LibraryProcessTest : public ::testing::Test {
protected:
    void start(bool play) {
        generate();
        launch(play);
        ASSERT_TRUE(wait_until([&] { return ui().result_known && ui().game_count > GAMES / 2; }));
    }
    void generate() {
        ASSERT_TRUE(bench::generate_library(library(), {.games = GAMES, .version = storage::LIBRARY_VERSION, .seed = 5}));
    }
    void launch(bool play) {
        app::StartOptions options;
        options.data_dir = dir.path();
        options.play = play;
        auto started_app = app::start_app(options);
        ASSERT_TRUE(started_app) << started_app.error();
        started = std::move(*started_app);
        started->window->show();
        QQuickWindow& window = started->window->quick_window();
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        if (started) app::stop_app(*started);
    }

    std::filesystem::path library() const { return dir.path() / storage::LIBRARY_FILE_NAME; }
    /// Changes the library file behind Velto's back, as a damaged or foreign copy would.
    void damage(const char* sql) {
        auto conn = storage::open_library_db(library());
        ASSERT_TRUE(conn);
        ASSERT_TRUE(conn->execute_batch(sql));
    }
    QQuickItem* focused() { return window().activeFocusItem(); }
    QQuickItem* find(const char* name) {
        QQuickItem* found = started->window->find_item(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* name) {
        QQuickItem* it = find(name);
        if (it != nullptr) QTest::mouseClick(&window(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
    }
    void type(const QString& text) {
        for (const QChar letter : text) QTest::keyClick(&window(), letter.toLatin1());
    }

    ui::UiState& ui() { return started->state->state; }
    ui::MainWindowState& props() { return started->window->state(); }
    QQuickWindow& window() { return started->window->quick_window(); }

    velto::testing::TempDir dir;
    std::optional<app::StartedApp> started;
};

TEST_F(LibraryProcessTest, KeysMoveTheSelectionAndASearchNarrowsTheList) {
    start(false);
    const int columns = static_cast<int>(ui().columns);
    const int shown = static_cast<int>(ui().game_count);
    const QString of_all = QStringLiteral(" of %1  ·").arg(shown);
    EXPECT_TRUE(props().footer_text().startsWith(QLatin1Char('1') + of_all));

    QTest::keyClick(&window(), Qt::Key_Down);
    ASSERT_TRUE(wait_until([&] { return props().details_game_index() == columns; }));
    QTest::keyClick(&window(), Qt::Key_Down);
    ASSERT_TRUE(wait_until([&] { return props().details_game_index() == 2 * columns; }));
    EXPECT_TRUE(props().footer_text().startsWith(QString::number(2 * columns + 1) + of_all));
    QTest::keyClick(&window(), Qt::Key_Up);
    ASSERT_TRUE(wait_until([&] { return props().details_game_index() == columns; }));
    QTest::keyClick(&window(), Qt::Key_End);
    ASSERT_TRUE(wait_until([&] { return props().details_game_index() == shown - 1; }));
    QTest::keyClick(&window(), Qt::Key_Home);
    ASSERT_TRUE(wait_until([&] { return props().details_game_index() == 0; }));

    // The first game's title, typed into the search field, leaves fewer games.
    std::optional<storage::GameRow> first;
    ASSERT_TRUE(wait_until([&] { return (first = ui::grid_model::grid_model_cached_row(*ui().grid_model, 0)).has_value(); }));
    const QString word = QString::fromStdString(first->title).split(QLatin1Char(' ')).front();
    QQuickItem* field = started->window->find_item("searchField");
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(&window(), Qt::LeftButton, {}, field->mapToScene(QPointF(20, field->height() / 2)).toPoint());
    for (const QChar letter : word) QTest::keyClick(&window(), letter.toLatin1());
    ASSERT_TRUE(wait_until([&] { return ui().library_query.search == word.toStdString() && ui().result_known &&
                                        props().view_game_count() < shown && props().view_game_count() > 0; }));
    const int narrowed = props().view_game_count();
    EXPECT_TRUE(props().footer_text().startsWith(QStringLiteral("1 of %1  ·").arg(narrowed)))
        << props().footer_text().toStdString();
}

TEST_F(LibraryProcessTest, AControllerDpadMovesTheSelectionInPlayMode) {
    auto sdl = input::SdlSession::start({SDL_INIT_GAMECONTROLLER, SDL_INIT_EVENTS});
    ASSERT_TRUE(sdl) << sdl.error();
    start(true);
    ASSERT_TRUE(props().play_mode());
    constexpr std::uint8_t NO_PAD = 255;  // no family has this code
    ui().controller_type = NO_PAD;

    testing::VirtualPad pad;
    ASSERT_TRUE(pad.ready()) << pad.error();
    // The controller thread opens the pad when it hears of it; a press before that is not seen.
    ASSERT_TRUE(wait_until([&] { return ui().controller_type != NO_PAD; }));

    // A button is let go once the controller thread has seen it down: SDL sees the pad's state only
    // when the thread next looks, and a press released before that is never seen. It is let go at
    // once after, before a held direction repeats.
    const auto press = [&](SDL_GameControllerButton button, const std::function<bool()>& shown) {
        EXPECT_EQ(pad.set_button(button, true), "");
        EXPECT_TRUE(wait_until([&] { return pad.seen_down(button); }));
        EXPECT_EQ(pad.set_button(button, false), "");
        EXPECT_TRUE(wait_until([&] { return !pad.seen_down(button); }));
        return wait_until(shown);
    };
    // The generated household has two people, so Play mode opens by asking who is playing; B skips it.
    ASSERT_TRUE(wait_until([&] { return props().menu_open(); }));
    ASSERT_TRUE(press(SDL_CONTROLLER_BUTTON_B, [&] { return !props().menu_open(); }));
    const auto columns = ui().columns;
    EXPECT_TRUE(press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, [&] { return ui().selection == 1; })) << ui().selection;
    EXPECT_TRUE(press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, [&] { return ui().selection == 1 + columns; })) << ui().selection;
    EXPECT_EQ(props().footer_text(), QStringLiteral("%1 of %2").arg(columns + 2).arg(ui().game_count));
    EXPECT_TRUE(ui().input_from_controller);
}

TEST_F(LibraryProcessTest, SlashPutsTheFocusInTheSearchWithItsTextSelected) {
    start(false);
    QQuickItem* field = find("searchField");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(focused(), field);
    QTest::keyClick(&window(), '/');
    ASSERT_EQ(focused(), field);
    type(QStringLiteral("qq"));
    ASSERT_TRUE(wait_until([&] { return ui().library_query.search == "qq"; }));

    // Back to the table, and "/" again: the text is selected, so what is typed replaces it.
    QTest::keyClick(&window(), Qt::Key_Escape);
    ASSERT_NE(focused(), field);
    QTest::keyClick(&window(), '/');
    ASSERT_EQ(focused(), field);
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("qq"));
    QTest::keyClick(&window(), 'a');
    EXPECT_TRUE(wait_until([&] { return ui().library_query.search == "a"; })) << ui().library_query.search;
}

TEST_F(LibraryProcessTest, ALibraryThatCannotBeReadSaysSoAndTheGridKeepsWhatItShowed) {
    start(false);
    const int shown = props().view_game_count();
    // The search index goes missing under the running program: the next search cannot be answered.
    damage("DROP TABLE game_fts");
    QTest::keyClick(&window(), '/');
    type(QStringLiteral("zz"));
    ASSERT_TRUE(wait_until([&] { return props().footer_text().startsWith(QStringLiteral("Could not read the library: ")); }))
        << props().footer_text().toStdString();
    EXPECT_GT(props().footer_text().size(), QStringLiteral("Could not read the library: ").size());
    EXPECT_EQ(props().view_game_count(), shown);
    EXPECT_TRUE(props().empty_title().isEmpty()) << "the grid shows games, so no notice covers it";
}

TEST_F(LibraryProcessTest, ALibraryThatNeverAnsweredShowsTheErrorInPlaceOfTheEmptyNotice) {
    generate();
    // A sort title that is not text: the library opens, but its list cannot be read.
    damage("UPDATE games SET sort_title = x'00ff' WHERE id = (SELECT min(id) FROM games)");
    launch(false);
    ASSERT_TRUE(wait_until([&] { return !props().empty_title().isEmpty(); }));
    EXPECT_EQ(props().empty_title(), QStringLiteral("Velto could not read this library"));
    EXPECT_FALSE(props().empty_hint().isEmpty());
    EXPECT_EQ(props().footer_text(), QStringLiteral("Could not read the library: ") + props().empty_hint());
    EXPECT_FALSE(ui().result_known);
}

TEST_F(LibraryProcessTest, AWindowThatIsNeverDrawnStillGetsItsGames) {
    // Start-up holds the first games for the window's first frame, but not for ever.
    generate();
    auto started_app = app::start_app({.data_dir = dir.path(), .play = true});
    ASSERT_TRUE(started_app) << started_app.error();
    started = std::move(*started_app);
    EXPECT_TRUE(wait_until([&] { return ui().result_known && ui().game_count > GAMES / 2; }));
}

TEST_F(LibraryProcessTest, AboutTakesTheFocusSoKeysGoToItAndOneEscapeClosesIt) {
    start(false);
    click("searchField");
    ASSERT_EQ(focused(), find("searchField"));
    click("aboutButton");
    ASSERT_TRUE(wait_until([&] { return props().panel_open(); }));
    EXPECT_EQ(focused(), find("aboutOverlayFocus"));
    type(QStringLiteral("x"));
    EXPECT_TRUE(props().search_field_text().isEmpty()) << "the search behind the panel is not typed into";
    QTest::keyClick(&window(), Qt::Key_Escape);
    EXPECT_FALSE(props().panel_open());
}

TEST_F(LibraryProcessTest, EveryTextFieldTellsAScreenReaderItsName) {
    QAccessible::setActive(true);
    start(false);
    ASSERT_TRUE(wait_until([&] { return props().editor_has_game(); }));
    std::vector<QQuickItem*> all{window().contentItem()};
    int fields = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (QQuickItem* child : all[i]->childItems()) all.push_back(child);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(all[i]);
        // The fields a person can reach in Manage mode with the settings closed.
        if (element == nullptr || element->role() != QAccessible::EditableText || !all[i]->isVisible()) continue;
        ++fields;
        EXPECT_FALSE(element->text(QAccessible::Name).isEmpty()) << all[i]->objectName().toStdString();
    }
    EXPECT_EQ(fields, 10) << "the search field and the editor's nine";
    const struct {
        const char* item;
        const char* name;
    } named[] = {{"searchField", "Search games"}, {"editorTitleField", "Title"},     {"editorYearField", "Year"},
                 {"editorTagsField", "Tags"},      {"editorDescriptionField", "Description"},
                 {"editorHoursField", "Hours to beat"}, {"editorNotesField", "Notes"}};
    for (const auto& n : named) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(find(n.item));
        ASSERT_NE(element, nullptr) << n.item;
        EXPECT_EQ(element->text(QAccessible::Name), QString::fromUtf8(n.name)) << n.item;
    }
}

}  // namespace
}  // namespace velto::screens
