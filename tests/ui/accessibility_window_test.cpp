// The running program as a screen reader meets it, through the accessible interfaces that the
// platform's bridge reads: the focus events as the keys move through the settings, the settings
// hidden while closed, the editor's reading order, the buttons' captions, the details screen's
// cover, values set through assistive technology, which search and are saved as typed ones are, and
// the editor's choice boxes, which open when asked.
#include "window_checks.hpp"
#include "window_pictures.hpp"

#include "storage/library.hpp"
#include "ui/accessible_focus.hpp"
#include "ui/item_accessible.hpp"
#include "ui/ui_state.hpp"

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velto::testing {
namespace {

// What a focus event told: the role and the name of the element it names.
struct Told {
    QAccessible::Role role = QAccessible::NoRole;
    std::string name;

    bool operator==(const Told&) const = default;
};

void PrintTo(const Told& told, std::ostream* out) { *out << "{role " << int(told.role) << ", \"" << told.name << "\"}"; }

// The items that the focus events named, in order.
std::vector<QQuickItem*>& focus_events() {
    static std::vector<QQuickItem*> all;
    return all;
}

Told told_of(QAccessibleInterface* element) {
    if (element == nullptr) return {};
    return {element->role(), element->text(QAccessible::Name).toStdString()};
}

// Every element of the accessible tree under `at`, in the order a screen reader walks it.
void walk(QAccessibleInterface* at, std::vector<QAccessibleInterface*>& out) {
    for (int i = 0; i < at->childCount(); ++i) {
        QAccessibleInterface* child = at->child(i);
        if (child == nullptr) continue;
        out.push_back(child);
        walk(child, out);
    }
}

class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = PictureSession::start({.games = 30});
        ASSERT_TRUE(started.has_value()) << started.error();
        session = std::move(*started);
        ASSERT_TRUE(session->wait_for_library());
        quick().requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&quick()));
        ASSERT_TRUE(session->settle_until([&] { return editor_loaded(); }));
        QAccessible::setActive(true);
        // The focus event reaches assistive technology only where the platform has a bridge for
        // it; the announcer's signal names the element of each event here.
        auto* announcer = qmlEngine(quick().contentItem())
                              ->singletonInstance<ui::AccessibleFocus*>(qmlTypeId("Velto", 1, 0, "AccessibleFocus"));
        ASSERT_NE(announcer, nullptr);
        focus_events().clear();
        QObject::connect(announcer, &ui::AccessibleFocus::focus_moved, announcer,
                         [](QQuickItem* item) { focus_events().push_back(item); });
    }
    void TearDown() override {
        QAccessible::setActive(false);
        session.reset();
    }

    QQuickWindow& quick() { return session->window().quick_window(); }
    ui::MainWindowState& state() { return session->state(); }
    QQuickItem* item(const char* name) { return descendant(quick().contentItem(), QString::fromUtf8(name)); }
    QAccessibleInterface* accessible(const char* name) {
        QQuickItem* found = item(name);
        EXPECT_NE(found, nullptr) << name;
        return found != nullptr ? QAccessible::queryAccessibleInterface(found) : nullptr;
    }
    std::vector<QAccessibleInterface*> tree() {
        std::vector<QAccessibleInterface*> all;
        walk(QAccessible::queryAccessibleInterface(&quick()), all);
        return all;
    }
    int count_in_tree(QAccessible::Role role) {
        const auto all = tree();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](QAccessibleInterface* e) { return e->role() == role; }));
    }
    bool editor_loaded() {
        return state().editor_has_game() && state().editor_form_loaded() &&
               state().editor_game_title() != QStringLiteral("Loading…");
    }
    static std::uint64_t queries() { return PictureSession::queries_asked(); }
    static bool result_shown() { return PictureSession::result_shown(); }
    std::int64_t editor_game_id() {
        std::int64_t id = 0;
        ui::with_ui_state([&](ui::UiState& s) { id = s.editor_game_id; });
        return id;
    }
    std::string stored(std::int64_t id, const std::string& column) {
        auto conn = storage::open_library_read_only(session->data_dir() / storage::LIBRARY_FILE_NAME);
        EXPECT_TRUE(conn);
        if (!conn) return {};
        auto value = conn->query_value<std::optional<std::string>>("SELECT CAST(" + column + " AS TEXT) FROM games WHERE id = ?", id);
        EXPECT_TRUE(value);
        return value && *value && **value ? ***value : std::string("NULL");
    }
    void press(const char* name) {
        QAccessibleInterface* element = accessible(name);
        ASSERT_NE(element, nullptr);
        ASSERT_NE(element->actionInterface(), nullptr) << name;
        element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }

    std::unique_ptr<PictureSession> session;
};

// Opened by the toolbar's button, walked with the arrow keys and closed with Escape, the settings
// tell each tab and row that the keys land on, once per move, and answer it as the dialog's focus.
// Closed, they show nothing: no tab, no page, no Close button.
TEST_F(AccessibilityTest, TheSettingsTellWhereTheKeysAreAndShowNothingWhileClosed) {
    QAccessibleInterface* dialog = accessible("settingsDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(count_in_tree(QAccessible::PageTab), 0) << "the closed settings' tabs are in the tree";
    EXPECT_EQ(dialog->childCount(), 0);
    EXPECT_TRUE(dialog->state().invisible);

    QTest::mouseClick(&quick(), Qt::LeftButton, {}, item("settingsButton")->mapToScene(QPointF(5, 5)).toPoint());
    ASSERT_TRUE(session->settle_until([&] { return state().settings_open(); }));
    session->settle();
    EXPECT_EQ(count_in_tree(QAccessible::PageTab), 9);
    ASSERT_EQ(focus_events().size(), 1u);
    EXPECT_EQ(focus_events().back(), item("settingsTab0"));
    EXPECT_EQ(told_of(dialog->focusChild()), (Told{QAccessible::PageTab, "Appearance"}));

    const struct {
        Qt::Key key;
        const char* within;  // the item told, or the row that holds it
        Told told;
    } steps[] = {
        {Qt::Key_Down, "settingsTab1", {QAccessible::PageTab, "Accessibility"}},
        {Qt::Key_Down, "settingsTab2", {QAccessible::PageTab, "Library"}},
        {Qt::Key_Right, "addGameButton", {QAccessible::Button, "Add a game…"}},
        {Qt::Key_Down, "scanFolderButton", {QAccessible::Button, "Scan a folder…"}},
        {Qt::Key_Up, "addGameButton", {QAccessible::Button, "Add a game…"}},
        {Qt::Key_Up, "settingsTab2", {QAccessible::PageTab, "Library"}},
        {Qt::Key_Down, "settingsTab3", {QAccessible::PageTab, "Steam"}},
        // A text field's row is told by its field, which the toolkit makes accessible only where
        // assistive technology listens; Velto's own secret field is so everywhere.
        {Qt::Key_Return, "steamProfileField", {}},
        {Qt::Key_Down, "steamKeyField", {QAccessible::EditableText, "Steam Web API key"}},
        {Qt::Key_Down, "steamKeyPageButton", {QAccessible::Button, "Open Steam's key page"}},
        {Qt::Key_Escape, "settingsTab3", {QAccessible::PageTab, "Steam"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.within);
        focus_events().clear();
        QTest::keyClick(&quick(), step.key);
        session->settle(std::chrono::milliseconds(50));
        ASSERT_EQ(focus_events().size(), 1u);
        QQuickItem* told = focus_events().back();
        QQuickItem* row = item(step.within);
        EXPECT_TRUE(told == row || row->isAncestorOf(told));
        if (step.told.role != QAccessible::NoRole) {
            EXPECT_EQ(told_of(QAccessible::queryAccessibleInterface(told)), step.told);
        }
        EXPECT_EQ(told_of(dialog->focusChild()), told_of(ui::accessible_at_or_under(told)));
    }

    // Escape on the tabs closes the settings, and everything in them leaves the tree.
    QTest::keyClick(&quick(), Qt::Key_Escape);
    ASSERT_TRUE(session->settle_until([&] { return !state().settings_open(); }));
    EXPECT_EQ(count_in_tree(QAccessible::PageTab), 0);
    EXPECT_EQ(dialog->childCount(), 0);
    EXPECT_EQ(dialog->focusChild(), nullptr);
}

// The status line is read after the fields and before Save, Revert and "Details and play", though it
// shows under them.
TEST_F(AccessibilityTest, TheEditorsStatusLineIsReadBeforeItsButtons) {
    press("editorRevertButton");
    ASSERT_EQ(state().editor_status().toStdString(), "Changes undone.");
    QQuickItem* editor = item("detailsEditor");
    const std::vector<Told> last = {{QAccessible::CheckBox, "Favorite"},
                                    {QAccessible::StaticText, "Changes undone."},
                                    {QAccessible::Button, "Save"},
                                    {QAccessible::Button, "Revert"},
                                    {QAccessible::Button, "Details and play"}};
    std::vector<Told> seen;
    for (QAccessibleInterface* element : tree()) {
        auto* it = qobject_cast<QQuickItem*>(element->object());
        const Told told = told_of(element);
        if (it != nullptr && editor->isAncestorOf(it) && std::find(last.begin(), last.end(), told) != last.end())
            seen.push_back(told);
    }
    EXPECT_EQ(seen, last);
}

// Each toolbar button's caption is a text of its own with the button's label, also where the
// button is too narrow for it and shows its short form; the settings' Close button's too.
TEST_F(AccessibilityTest, ToolbarCaptionsAreTextsWithTheButtonsLabels) {
    const char* buttons[] = {"listTitleButton", "sortButton", "randomButton", "hubButton", "modeButton", "settingsButton", "aboutButton"};
    for (QSize size : {QSize(1280, 720), QSize(640, 420)}) {
        session->resize(size);
        bool some_cut = false;
        for (const char* name : buttons) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size.width()));
            QAccessibleInterface* button = accessible(name);
            ASSERT_NE(button, nullptr);
            some_cut = some_cut || item(name)->property("cut").toBool();
            ASSERT_EQ(button->childCount(), 1);
            EXPECT_EQ(button->child(0)->role(), QAccessible::StaticText);
            EXPECT_EQ(button->child(0)->text(QAccessible::Name).toStdString(), button->text(QAccessible::Name).toStdString());
            EXPECT_FALSE(button->text(QAccessible::Name).isEmpty());
        }
        EXPECT_EQ(some_cut, size.width() == 640) << "the smallest window cuts a caption, the usual one none";
    }
    QAccessibleInterface* close = accessible("settingsCloseButton");
    ASSERT_EQ(close->childCount(), 1);
    EXPECT_EQ(told_of(close->child(0)), (Told{QAccessible::StaticText, "Close"}));
}

// The details screen's cover is an image with no name: the title text beside it names the game.
TEST_F(AccessibilityTest, TheDetailsCoverIsAnImageWithNoName) {
    const QString title = state().editor_game_title();
    press("editorDetailsButton");
    ASSERT_TRUE(session->settle_until([&] { return state().details_open() && state().details_title() == title; }));
    QAccessibleInterface* cover = accessible("detailsCover");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->role(), QAccessible::Graphic);
    EXPECT_EQ(cover->text(QAccessible::Name).toStdString(), "");
    EXPECT_EQ(told_of(accessible("detailsTitle")), (Told{QAccessible::StaticText, title.toStdString()}));
}

// A search text set through assistive technology, whole or in part, searches as typing it does, also
// when it is the text the field holds; one cleared through it shows the whole library again.
TEST_F(AccessibilityTest, ASearchSetThroughAssistiveTechnologyRuns) {
    QAccessibleInterface* field = accessible("searchField");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->editableTextInterface(), nullptr);
    ASSERT_NE(field->textInterface(), nullptr);
    const int all = state().view_game_count();
    const QString title = state().editor_game_title();

    std::uint64_t asked = queries();
    field->setText(QAccessible::Value, title);
    ASSERT_TRUE(session->settle_until([&] { return queries() > asked && result_shown(); }));
    EXPECT_EQ(queries(), asked + 1);
    EXPECT_EQ(state().search_field_text().toStdString(), title.toStdString());
    EXPECT_EQ(field->text(QAccessible::Value).toStdString(), title.toStdString());
    EXPECT_GE(state().view_game_count(), 1);
    EXPECT_LT(state().view_game_count(), all);

    asked = queries();
    field->setText(QAccessible::Value, title);
    ASSERT_TRUE(session->settle_until([&] { return queries() > asked && result_shown(); })) << "the same text searches again";

    asked = queries();
    field->editableTextInterface()->deleteText(0, field->textInterface()->characterCount());
    ASSERT_TRUE(session->settle_until([&] { return queries() > asked && result_shown(); }));
    EXPECT_EQ(state().search_field_text().toStdString(), "");
    EXPECT_EQ(state().view_game_count(), all);
}

// The editor's text fields, one-line and multi-line, are named by their captions and take a text set
// through assistive technology as a typed one: the window's editor property holds it, and Save writes
// it to the library. A bridge sets a field's whole text by replacing all the characters it was told.
TEST_F(AccessibilityTest, EditorValuesSetThroughAssistiveTechnologyAreSaved) {
    const std::int64_t id = editor_game_id();
    using Getter = const QString& (ui::MainWindowState::*)() const;
    const struct {
        const char* field;
        const char* name;
        Getter value;
        const char* text;
        bool multi_line;
    } cases[] = {
        {"editorTitleField", "Title", &ui::MainWindowState::editor_title_text, "Renamed by a reader", false},
        {"editorYearField", "Year", &ui::MainWindowState::editor_year_text, "1999", false},
        {"editorSeriesField", "Series", &ui::MainWindowState::editor_series_text, "Reader series", false},
        {"editorDeveloperField", "Developer", &ui::MainWindowState::editor_developer_text, "Reader studio", false},
        {"editorPublisherField", "Publisher", &ui::MainWindowState::editor_publisher_text, "Reader press", false},
        {"editorTagsField", "Tags", &ui::MainWindowState::editor_tags_text, "calm, short", false},
        {"editorDescriptionField", "Description", &ui::MainWindowState::editor_description_text, "Two lines\nby a reader", true},
        {"editorHoursField", "Hours to beat", &ui::MainWindowState::editor_hours_text, "7.5", false},
        {"editorNotesField", "Notes", &ui::MainWindowState::editor_notes_text, "Noted by a reader", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        QAccessibleInterface* field = accessible(c.field);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(told_of(field), (Told{QAccessible::EditableText, c.name}));
        EXPECT_EQ(field->state().multiLine, c.multi_line);
        EXPECT_TRUE(field->state().editable);
        ASSERT_NE(field->editableTextInterface(), nullptr);
        ASSERT_NE(field->textInterface(), nullptr);
        field->editableTextInterface()->replaceText(0, field->textInterface()->characterCount(), QString::fromUtf8(c.text));
        EXPECT_EQ((state().*c.value)().toStdString(), c.text);
        EXPECT_EQ(field->text(QAccessible::Value).toStdString(), c.text);
    }
    EXPECT_EQ(accessible("editorHoursField")->text(QAccessible::Description).toStdString(), "For example 12 or 7.5")
        << "a field's placeholder tells what it asks for";
    // A line added to the description where a bridge puts it: after the text it was told.
    QAccessibleInterface* description = accessible("editorDescriptionField");
    description->editableTextInterface()->insertText(description->textInterface()->characterCount(), QStringLiteral("\nand a third"));
    EXPECT_EQ(state().editor_description_text().toStdString(), "Two lines\nby a reader\nand a third");
    // In part, as a bridge's editable text does it: " again" put after the title.
    QAccessibleInterface* title = accessible("editorTitleField");
    title->editableTextInterface()->insertText(title->textInterface()->characterCount(), QStringLiteral(" again"));
    EXPECT_EQ(state().editor_title_text().toStdString(), "Renamed by a reader again");

    press("editorSaveButton");
    ASSERT_TRUE(session->settle_until([&] { return state().editor_status() == QStringLiteral("Saved."); }))
        << state().editor_status().toStdString();
    EXPECT_EQ(stored(id, "title"), "Renamed by a reader again");
    EXPECT_EQ(stored(id, "release_year"), "1999");
    EXPECT_EQ(stored(id, "description"), "Two lines\nby a reader\nand a third");
}

// The Status and Your stars boxes say that they expand and whether their list shows, and open it
// when assistive technology asks them to.
TEST_F(AccessibilityTest, TheEditorsChoiceBoxesExpand) {
    const struct {
        const char* box;
        const char* name;
    } boxes[] = {{"editorStatusBox", "Status"}, {"editorStarsBox", "Your stars"}};
    std::vector<QQuickItem*> expanded_told;
    auto* announcer = qmlEngine(quick().contentItem())
                          ->singletonInstance<ui::AccessibleFocus*>(qmlTypeId("Velto", 1, 0, "AccessibleFocus"));
    ASSERT_NE(announcer, nullptr);
    const QMetaObject::Connection told = QObject::connect(announcer, &ui::AccessibleFocus::expanded_told, announcer,
                                                          [&](QQuickItem* told_item) { expanded_told.push_back(told_item); });
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box);
        QAccessibleInterface* box = accessible(b.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(told_of(box), (Told{QAccessible::ComboBox, b.name}));
        EXPECT_EQ(box->text(QAccessible::Value), item(b.box)->property("displayText").toString());
        EXPECT_TRUE(box->state().expandable);
        EXPECT_FALSE(box->state().expanded);
        ASSERT_NE(box->actionInterface(), nullptr);
        EXPECT_EQ(box->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::showMenuAction()});
        box->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        auto* list = item(b.box)->property("popup").value<QObject*>();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(session->settle_until([&] { return list->property("opened").toBool(); }));
        EXPECT_TRUE(box->state().expanded);
        EXPECT_TRUE(item(b.box)->hasActiveFocus()) << "the keys pick from the list, as after a click";
        // A screen reader hears the box expand, and collapse again.
        EXPECT_EQ(expanded_told, std::vector<QQuickItem*>{item(b.box)});
        QMetaObject::invokeMethod(list, "close");
        ASSERT_TRUE(session->settle_until([&] { return !list->property("visible").toBool(); }));
        EXPECT_FALSE(box->state().expanded);
        EXPECT_EQ(expanded_told, (std::vector<QQuickItem*>{item(b.box), item(b.box)}));
        expanded_told.clear();
    }
    QObject::disconnect(told);
    // Opened so, the list takes its entry from the keys: the Status box's second is "Unplayed".
    accessible("editorStatusBox")->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    auto* list = item("editorStatusBox")->property("popup").value<QObject*>();
    ASSERT_TRUE(session->settle_until([&] { return list->property("opened").toBool(); }));
    const int chosen = state().editor_status_index();
    QTest::keyClick(&quick(), Qt::Key_Down);
    QTest::keyClick(&quick(), Qt::Key_Return);
    ASSERT_TRUE(session->settle_until([&] { return !list->property("visible").toBool(); }));
    EXPECT_EQ(state().editor_status_index(), chosen + 1);
}

// Each menu reaches assistive technology under its own name, also where one menu follows another: a
// bridge that keeps the names it has read of an element hears of no new name for it, so the element
// that the menu's focus event names is never one told under another name before.
TEST_F(AccessibilityTest, EachMenuIsToldUnderItsOwnName) {
    const std::function<void()> opens[] = {
        [&] { press("listTitleButton"); },
        [&] { press("hubButton"); },
        [&] { state().open_game_menu(0); },
        [&] { press("listTitleButton"); },
    };
    QQuickItem* holder = item("menuOverlayFocus");
    ASSERT_NE(holder, nullptr);
    std::map<QAccessible::Id, std::set<std::string>> names;
    std::set<std::string> titles;
    for (const auto& open : opens) {
        open();
        ASSERT_TRUE(session->settle_until([&] { return state().menu_open() && holder->hasActiveFocus(); }));
        const std::string title = state().menu_title().toStdString();
        titles.insert(title);
        QAccessibleInterface* told = ui::accessible_at_or_under(holder);
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(told_of(told), (Told{QAccessible::Grouping, title}));
        names[QAccessible::uniqueId(told)].insert(title);
        QTest::keyClick(&quick(), Qt::Key_Escape);
        ASSERT_TRUE(session->settle_until([&] { return !state().menu_open(); }));
    }
    EXPECT_EQ(titles.size(), 3u) << "the filters, the main menu and a game's menu";
    for (const auto& [id, all] : names)
        EXPECT_EQ(all.size(), 1u) << "one element told as " << *all.begin() << " and as " << *all.rbegin();
}

// A game's menu opened on a row other than the selected one, its status changed with Right: the rows
// that reload behind the open menu tell nothing, and once Escape closes it the focus is told on the
// row it acted on, under that row's name, and on no other row.
TEST_F(AccessibilityTest, AStatusSetFromAGamesMenuTellsOnlyItsOwnRowOnceTheMenuCloses) {
    QQuickItem* holder = item("menuOverlayFocus");
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(session->settle_until([&] { return state().details_game_index() == 0; }));
    constexpr int acted_on = 4;
    state().open_game_menu(acted_on);
    ASSERT_TRUE(session->settle_until([&] { return state().menu_open() && holder->hasActiveFocus(); }));
    session->settle();
    // The rows of the menu of a game: details and play, favourite, status.
    QTest::keyClick(&quick(), Qt::Key_Down);
    QTest::keyClick(&quick(), Qt::Key_Down);
    ASSERT_TRUE(session->settle_until([&] { return state().menu_index() == 2; }));
    const std::uint64_t asked = queries();
    focus_events().clear();
    QTest::keyClick(&quick(), Qt::Key_Right);
    // The status is written and the rows come back from the library with it.
    ASSERT_TRUE(session->settle_until([&] { return queries() > asked && result_shown(); }));
    session->settle(std::chrono::milliseconds(300));
    ASSERT_TRUE(state().menu_open());
    const auto rows_told = [&] {
        std::vector<std::string> rows;
        for (QQuickItem* told : focus_events())
            if (told->property("game_index").isValid())
                rows.push_back(fmt::format("row {} \"{}\"", told->property("game_index").toInt(),
                                           told_of(QAccessible::queryAccessibleInterface(told)).name));
        return rows;
    };
    EXPECT_EQ(rows_told(), std::vector<std::string>{}) << "told while the menu is open";

    focus_events().clear();
    QTest::keyClick(&quick(), Qt::Key_Escape);
    ASSERT_TRUE(session->settle_until([&] { return !state().menu_open() && !focus_events().empty(); }));
    session->settle();
    QQuickItem* last = focus_events().back();
    ASSERT_TRUE(last->property("game_index").isValid()) << "the focus went to " << told_of(QAccessible::queryAccessibleInterface(last)).name;
    EXPECT_EQ(last->property("game_index").toInt(), acted_on);
    const std::string name = told_of(QAccessible::queryAccessibleInterface(last)).name;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(last)->role(), QAccessible::ListItem);
    EXPECT_TRUE(name.starts_with(state().details_title().toStdString())) << name;
    for (const std::string& row : rows_told())
        EXPECT_TRUE(row.starts_with(fmt::format("row {} ", acted_on))) << row;
}

}  // namespace
}  // namespace velto::testing
