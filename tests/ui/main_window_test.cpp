// The main window's construction, its properties and their initial values, its callbacks, the weak
// handle, the key texts, the interface globals and the window operations.
#include "window_fixture.hpp"

#include "ui/main_view.hpp"

#include <QAbstractItemModel>
#include <QIcon>
#include <QMetaProperty>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <fmt/format.h>

#include <map>
#include <numeric>
#include <set>
#include <thread>

namespace velto::ui::testing {
namespace {

// The window's public properties in the order of the window's definition.
constexpr const char* PROPERTY_NAMES =
    "play_mode content_width panel_open backdrop_image has_backdrop trailer_frame trailer_playing hero_title "
    "hero_meta hero_extra_text hero_badges hero_logo has_hero_logo platform_label clock_text recent_games "
    "home_row_focus home_rows_visible button_hints footer_text launch_overlay_on launch_text screensaver_on "
    "screensaver_image status_message "
    "details_open details_title details_subtitle details_cover_image details_description details_facts "
    "details_install_lines details_platforms details_news details_has_backdrop details_backdrop_image "
    "details_has_logo details_logo_image details_play_label details_status details_actions details_action_index "
    "cover_picker_open cover_choices cover_index cover_picker_status screenshot_viewer_open screenshot_image "
    "screenshot_caption menu_open menu_title menu_hint menu_items menu_first_row menu_index keyboard_open "
    "keyboard_title search_text keyboard_keys keyboard_key_index found_programs_open found_programs "
    "found_first_row found_index found_count found_add_label add_games_status "
    "search_field_text list_title sort_label empty_title empty_hint grid_model grid_art_choice cover_fit_on "
    "show_tile_captions grid_tile_width grid_tile_height grid_tile_gap grid_margin grid_row_height "
    "grid_viewport_width grid_viewport_height grid_viewport_y details_game_index grid_first_visible_index "
    "view_game_count table_width sort_column sort_column_title platform_filter_entries editor_has_game "
    "editor_game_title editor_status editor_form_loaded editor_title_text editor_year_text editor_series_text "
    "editor_developer_text "
    "editor_publisher_text editor_tags_text editor_description_text editor_hours_text editor_notes_text "
    "editor_favorite_checked editor_status_index editor_stars_index settings_open settings_section "
    "settings_in_section settings_row settings_focus_line key_field_focus_request key_field_focus_serial "
    "app_icon_choice trailers_on reduced_motion_on data_folder_text non_games_note controller_rows "
    "steam_profile_field_text steam_key_field_text steamgriddb_key_field_text epic_code_field_text "
    "gog_address_field_text steam_key_stored steamgriddb_key_stored steam_installed_only sale_popups_on "
    "steam_local_art_found steam_check_label art_button_label downloads_button_label art_progress_text "
    "art_kind_ticks art_kind_texts steam_status_text stores_status menu_sounds_on music_on music_folder_path "
    "music_volume_text body_inset_x body_inset_y body_height details_row_width menu_card_x menu_card_y "
    "cover_picker_card_x found_card_x found_card_y grid_column_widths grid_accessible_label "
    "menu_accessible_description keyboard_accessible_description cover_picker_accessible_description "
    "details_accessible_description found_accessible_description";

// The properties that QML writes back on user edits; every other one is read-only in QML.
const std::set<std::string> ALIASES = {
    "search_field_text", "grid_viewport_y", "editor_title_text", "editor_year_text", "editor_series_text",
    "editor_developer_text", "editor_publisher_text", "editor_tags_text", "editor_description_text",
    "editor_hours_text", "editor_notes_text", "editor_favorite_checked", "editor_status_index",
    "editor_stars_index", "steam_profile_field_text", "steam_key_field_text", "steamgriddb_key_field_text",
    "epic_code_field_text", "gog_address_field_text"};

// Collects characters into a word and stores it at a separator. The closing null counts as a
// separator too, so "a bc" gives {"a", "bc"} and an empty string gives an empty list.
std::vector<std::string> split(const char* words) {
    std::vector<std::string> out;
    std::string word;
    // The loop has no end condition because the null must pass through the body once: it flushes
    // the last word before the break leaves.
    for (const char* c = words;; ++c) {
        if (*c == ' ' || *c == '\0') {
            // Two spaces in a row, or a space at the end, add no empty word, so the pieces of a
            // long literal can be joined freely.
            if (!word.empty()) out.push_back(word);
            word.clear();
            if (*c == '\0') break;
        } else {
            word += *c;
        }
    }
    return out;
}

// Goes through Qt's meta-object instead of the getters, so a new property is covered as soon as it
// is declared. It must then be entered in PROPERTY_NAMES at its place, in ALIASES if QML may write
// it, and in the map below if it starts at something other than its type's default.
TEST_F(WindowTest, PropertiesHaveTheirNamesKindsAndInitialValues) {
    const QMetaObject* meta = state().metaObject();
    std::vector<std::string> names;
    // Starting at propertyOffset() leaves out what the base class declares, such as QObject's
    // objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) names.emplace_back(meta->property(i).name());
    // The comparison goes element by element, so a property that moved fails just as a missing one
    // does.
    ASSERT_EQ(names, split(PROPERTY_NAMES));

    // The list's size is a result of the layout, so it is measured here and the expected values
    // are computed from it.
    const qreal view_width = item("gameGridList")->width();
    const qreal view_height = item("gameGridList")->height();
    // A tile is as wide as the list less 16 px, but at least 100 px. The plain formula in the map
    // holds from 116 px upwards, where it gives 116 - 16 = 100.
    ASSERT_GT(view_width, 116);
    ASSERT_GT(view_height, 0);
    // Every property starts at its type's default except these, in Manage mode on a 1280 px window.
    const std::map<std::string, QVariant> initial = {
        {"home_row_focus", -1},
        {"editor_form_loaded", true},
        {"art_button_label", QStringLiteral("Find missing art")},
        {"content_width", 1280.0},
        {"show_tile_captions", true},
        {"grid_tile_width", view_width - 16},
        {"grid_tile_height", (view_width - 16) * 1.5},
        {"grid_tile_gap", 18.0},
        {"grid_margin", 8.0},
        {"grid_row_height", 32.0},
        {"grid_viewport_width", view_width},
        {"grid_viewport_height", view_height},
        {"table_width", view_width - 40},
        {"body_height", 720.0},
        {"details_row_width", 1024.0},
        {"menu_card_x", 320.0},
        {"menu_card_y", 24.0},
        {"cover_picker_card_x", 40.0},
        {"found_card_x", 190.0},
        {"found_card_y", 24.0},
        {"keyboard_accessible_description", QStringLiteral("Search: empty. Key . A types, B deletes, X adds a space, Y finishes.")},
        {"details_accessible_description", QStringLiteral(" button. Left and right choose, Enter or A presses. ")},
        {"found_accessible_description", QString()},
    };
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const std::string name = property.name();
        SCOPED_TRACE(name);
        // Works in both directions: an alias that lost its setter fails, and so does another
        // property that became writable.
        EXPECT_EQ(property.isWritable(), ALIASES.contains(name));
        EXPECT_TRUE(property.hasNotifySignal());
        const QVariant value = property.read(&state());
        // The named exceptions come first, then the two special lists, then the models, and what
        // is left must equal its type's default. The order matters for art_kind_ticks: it starts
        // with five rows and could not pass the check for empty models.
        if (auto special = initial.find(name); special != initial.end()) {
            EXPECT_EQ(value, special->second) << value.toString().toStdString();
        } else if (name == "grid_column_widths") {
            // The columns fill the table; the title column gives some of its share to the short
            // texts at this width, never going below its share of the narrowest table.
            const QList<qreal> widths = value.value<QList<qreal>>();
            // An assertion rather than an expectation, because the title column is read by index
            // below.
            ASSERT_EQ(widths.size(), 10);
            // The widths are fractions that need not add up exactly, hence the tolerance. On a
            // list 1000 px wide the sum would be 960.
            EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0), view_width - 40, 1e-9);
            // This floor is 100 px, a quarter of the 400 px that a table measures at least.
            EXPECT_GE(widths[0], 400 * 0.25) << "the title column";
        } else if (name == "art_kind_ticks") {
            const QList<TickRow> ticks = {{true}, {true}, {true}, {true}, {false}};
            EXPECT_EQ(state().art_kind_ticks()->rows(), ticks);
        } else if (auto* model = value.value<RowListModel*>()) {
            // The conversion in the condition yields null for a property of another type, which
            // sends it on to the next branch.
            EXPECT_EQ(model->rowCount(), 0);
        } else if (property.metaType() == QMetaType::fromType<QAbstractItemModel*>()) {
            // Here the declared type is compared, not the value, since a pointer that starts null
            // cannot tell what it would point to.
            EXPECT_EQ(value.value<QAbstractItemModel*>(), nullptr);
        } else {
            // A QVariant built from a type alone holds that type's default-constructed value, such
            // as 0, false or an empty string.
            EXPECT_EQ(value, QVariant(property.metaType())) << value.toString().toStdString();
        }
    }
    // Each property has a signal of its own.
    std::set<int> signals_seen;
    // insert() reports false for an index that is already in the set. If two properties shared a
    // signal, a change of one would make QML evaluate the bindings on the other as well.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        EXPECT_TRUE(signals_seen.insert(meta->property(i).notifySignalIndex()).second);
}

// Sets what QML reads and writes against what state() holds. Both must be the same object, and it
// must belong to this one window.
TEST_F(WindowTest, QmlSeesTheEngineOwnInstanceAndWritesOnlyAliases) {
    EXPECT_EQ(qml(QStringLiteral("MainWindow.home_row_focus")).toInt(), -1);
    EXPECT_EQ(qml(QStringLiteral("MainWindow.art_button_label")).toString(), QStringLiteral("Find missing art"));
    EXPECT_EQ(qml(QStringLiteral("MainWindow.art_kind_ticks.count")).toInt(), 5);
    // The initial values above could look the same on a separate instance. A title set from C++
    // and read back in QML shows that both sides use one object.
    state().set_hero_title(QStringLiteral("Outer Wilds"));
    EXPECT_EQ(qml(QStringLiteral("MainWindow.hero_title")).toString(), QStringLiteral("Outer Wilds"));

    qml(QStringLiteral("MainWindow.search_field_text = 'portal'"));
    EXPECT_EQ(state().search_field_text(), QStringLiteral("portal"));

    QObject* root = &window->quick_window();
    // The expression is evaluated directly here, so that its error can be queried: the refused
    // write is the expected outcome.
    QQmlExpression write(qmlContext(root), root, QStringLiteral("MainWindow.play_mode = true"));
    write.evaluate();
    EXPECT_TRUE(write.hasError());
    EXPECT_FALSE(state().play_mode());

    // A second window has a state of its own.
    auto other = main_window_new();
    // The result holds either a window or an error text, so it must be checked before it is
    // dereferenced.
    ASSERT_TRUE(other.has_value()) << other.error();
    (*other)->state().set_hero_title(QStringLiteral("Celeste"));
    // The title given to the second window must not show up in the first one's QML.
    EXPECT_EQ(qml(QStringLiteral("MainWindow.hero_title")).toString(), QStringLiteral("Outer Wilds"));
}

// Changes one input at a time and reads the computed values straight afterwards, without running
// the event loop in between, so they must be up to date as soon as a setter returns.
TEST_F(WindowTest, ComputedPropertiesFollowModeArtStyleAndSize) {
    // The numbers themselves are view_metrics' (tested on their own); here they follow their inputs.
    state().set_play_mode(true);
    state().set_grid_art_choice(7);
    EXPECT_DOUBLE_EQ(state().grid_tile_width(), 56);
    EXPECT_DOUBLE_EQ(state().grid_row_height(), 316);
    // In Play mode 1728 is 90 percent of 1920 and 54 is 5 percent of 1080, which fits a margin of
    // 5 percent at each edge. The menu card's 640 fits a centred card 640 px wide: (1920 - 640) /
    // 2, as its initial 320 does on 1280 px.
    state().set_window_size(1920, 1080);
    EXPECT_DOUBLE_EQ(state().content_width(), 1728);
    EXPECT_DOUBLE_EQ(state().body_inset_y(), 54);
    EXPECT_DOUBLE_EQ(state().menu_card_x(), 640);
    // Manage mode has no such margin: the content takes the full 1920 px again and the inset drops
    // to 0.
    state().set_play_mode(false);
    EXPECT_DOUBLE_EQ(state().content_width(), 1920);
    EXPECT_DOUBLE_EQ(state().body_inset_x(), 0);

    // A narrow grid still gets 100 px tiles and a table of at least 400 px, as wide as its columns;
    // a wide one a table 40 px narrower than the grid, split by the columns' shares.
    state().set_grid_view_size(60, 300);
    // The usual formula would give 60 - 16 = 44 here, so the lower limit applies.
    EXPECT_DOUBLE_EQ(state().grid_tile_width(), 100);
    const QList<qreal> narrow = state().grid_column_widths();
    // Not an exact 400, since the columns together may need more than that; the next check ties
    // the table to their sum.
    EXPECT_GE(state().table_width(), 400);
    EXPECT_NEAR(state().table_width(), std::accumulate(narrow.begin(), narrow.end(), 0.0), 1e-9);
    EXPECT_DOUBLE_EQ(narrow.at(0), 400 * 0.25);
    state().set_grid_view_size(1800, 300);
    // 1800 - 40 = 1760, and the title column's quarter of it is 440 px.
    EXPECT_DOUBLE_EQ(state().table_width(), 1760);
    EXPECT_DOUBLE_EQ(state().grid_column_widths().at(0), 1760 * 0.25);
}

// Checks that the texts for assistive technology are recomputed when a property changes, when a
// single row of a model is replaced, and when a list shrinks below the focus.
TEST_F(WindowTest, DescriptionsFollowTheirValuesAndRows) {
    state().set_menu_items({{QStringLiteral("Sort"), QStringLiteral("Title"), false}, {QStringLiteral("Hide"), {}, false}});
    // The menu index counts from the start of the whole menu, while the model holds the rows from
    // menu_first_row on. Index 4 with first row 3 is therefore row 4 - 3 = 1, "Hide". Its second
    // text is empty, so no colon follows.
    state().set_menu_first_row(3);
    state().set_menu_index(4);
    EXPECT_EQ(state().menu_accessible_description(), QStringLiteral("Hide"));
    // Replaces the row inside the model without setting menu_items again. The description has to
    // follow the model's own change too.
    state().menu_items()->set_row(1, {QStringLiteral("Hide game"), QStringLiteral("No"), false});
    EXPECT_EQ(state().menu_accessible_description(), QStringLiteral("Hide game: No"));

    GameTile card;
    card.accessible_label = QStringLiteral("Celeste, PC · 2018, installed");
    // Both cards are equal, so the position in the label can come from the focus alone: index 1 is
    // read out as "2 of 2".
    state().set_recent_games({card, card});
    state().set_home_row_focus(1);
    EXPECT_EQ(state().grid_accessible_label(), QStringLiteral("Continue playing, Celeste, PC · 2018, installed, 2 of 2"));
    EXPECT_EQ(qml(QStringLiteral("MainWindow.grid_accessible_label")).toString(), state().grid_accessible_label());
    // The focus stays at 1 while one card is left. The label must become empty instead of reading
    // past the end of the list.
    state().set_recent_games({card});
    EXPECT_EQ(state().grid_accessible_label(), QString()) << "a focus past the shrunk row";

    state().set_cover_picker_status(QStringLiteral("Looking for covers…"));
    // Without any covers the status stands alone. Once there are two, the position goes in front
    // of it, with cover_index still at 0 and therefore read out as 1.
    EXPECT_EQ(state().cover_picker_accessible_description(), QStringLiteral("Looking for covers…"));
    state().set_cover_choices({{QImage(2, 2, QImage::Format_RGB32)}, {QImage(2, 2, QImage::Format_RGB32)}});
    EXPECT_EQ(state().cover_picker_accessible_description(), QStringLiteral("Cover 1 of 2. Looking for covers…"));
}

// Handlers capture nothing; they record their calls.
void record(std::string call) { calls().push_back(std::move(call)); }

// Installs a full set of handlers at once and calls each from QML. A handler that is added needs a
// lambda here and a row in the table, or its wiring stays unchecked.
TEST_F(WindowTest, EveryCallbackReachesItsHandlerWithItsArguments) {
    MainWindowHandlers handlers;
    handlers.key_pressed = [](const QString& key) {
        record(fmt::format("key_pressed({})", key.toStdString()));
        // The return value travels back to QML; the table checks this true, and the 7 of
        // animation_tick_hook, as the result of the expression.
        return true;
    };
    handlers.command = [](WindowCommand command) { record(fmt::format("command({})", static_cast<int>(command))); };
    handlers.search_edited = [](const QString& text) { record("search_edited(" + text.toStdString() + ")"); };
    handlers.grid_item_clicked = [](int index) { record(fmt::format("grid_item_clicked({})", index)); };
    handlers.found_program_toggled = [](int index) { record(fmt::format("found_program_toggled({})", index)); };
    handlers.menu_row_chosen = [](int row) { record(fmt::format("menu_row_chosen({})", row)); };
    handlers.cover_chosen = [](int index) { record(fmt::format("cover_chosen({})", index)); };
    handlers.open_game_menu = [](int index) { record(fmt::format("open_game_menu({})", index)); };
    handlers.home_row_chosen = [](int row) { record(fmt::format("home_row_chosen({})", row)); };
    handlers.open_selected_details = [] { record("open_selected_details()"); };
    handlers.screenshot_step = [](int delta) { record(fmt::format("screenshot_step({})", delta)); };
    handlers.keyboard_key_pressed = [](int key) { record(fmt::format("keyboard_key_pressed({})", key)); };
    handlers.save_details = [] { record("save_details()"); };
    handlers.revert_details = [] { record("revert_details()"); };
    handlers.sort_column_clicked = [](int column) { record(fmt::format("sort_column_clicked({})", column)); };
    handlers.details_action_pressed = [](int index) { record(fmt::format("details_action_pressed({})", index)); };
    handlers.settings_section_chosen = [](int s) { record(fmt::format("settings_section_chosen({})", s)); };
    handlers.settings_row_activated = [](int row) { record(fmt::format("settings_row_activated({})", row)); };
    handlers.key_field_submitted = [](int field, const QString& text) {
        record(fmt::format("key_field_submitted({}, {})", field, text.toStdString()));
    };
    handlers.sidebar_entry_chosen = [](int index) { record(fmt::format("sidebar_entry_chosen({})", index)); };
    handlers.grid_geometry_changed = [] { record("grid_geometry_changed()"); };
    // The argument is a float, but fmt writes a whole number without decimals, so 480 is recorded
    // as "grid_scrolled(480)".
    handlers.grid_scrolled = [](float y) { record(fmt::format("grid_scrolled({})", y)); };
    handlers.window_resized = [] { record("window_resized()"); };
    handlers.animation_tick_hook = [](qint64 tick) {
        record(fmt::format("animation_tick_hook({})", tick));
        return 7;
    };
    main_window_set_handlers(*window, handlers);

    // An empty QVariant as the result means that it is not checked. In the first row the
    // expression keeps its backslash, so JavaScript resolves the escape, while the expected text
    // holds the character itself.
    const struct {
        const char* expression;
        const char* call;
        QVariant result;
    } cases[] = {
        {"MainWindow.key_pressed('\\uF701')", "key_pressed(\uF701)", true},
        {"MainWindow.command(WindowCommand.Filter)", "command(0)", {}},
        {"MainWindow.command(WindowCommand.Hub)", "command(8)", {}},
        {"MainWindow.search_edited('half life')", "search_edited(half life)", {}},
        {"MainWindow.grid_item_clicked(12)", "grid_item_clicked(12)", {}},
        {"MainWindow.found_program_toggled(25)", "found_program_toggled(25)", {}},
        {"MainWindow.menu_row_chosen(7)", "menu_row_chosen(7)", {}},
        {"MainWindow.cover_chosen(3)", "cover_chosen(3)", {}},
        {"MainWindow.open_game_menu(4)", "open_game_menu(4)", {}},
        {"MainWindow.home_row_chosen(2)", "home_row_chosen(2)", {}},
        {"MainWindow.open_selected_details()", "open_selected_details()", {}},
        {"MainWindow.screenshot_step(-1)", "screenshot_step(-1)", {}},
        {"MainWindow.keyboard_key_pressed(43)", "keyboard_key_pressed(43)", {}},
        {"MainWindow.save_details()", "save_details()", {}},
        {"MainWindow.revert_details()", "revert_details()", {}},
        {"MainWindow.sort_column_clicked(3)", "sort_column_clicked(3)", {}},
        {"MainWindow.details_action_pressed(1)", "details_action_pressed(1)", {}},
        {"MainWindow.settings_section_chosen(8)", "settings_section_chosen(8)", {}},
        {"MainWindow.settings_row_activated(5)", "settings_row_activated(5)", {}},
        {"MainWindow.key_field_submitted(4, 'https://x/?code=1')", "key_field_submitted(4, https://x/?code=1)", {}},
        {"MainWindow.sidebar_entry_chosen(0)", "sidebar_entry_chosen(0)", {}},
        {"MainWindow.grid_geometry_changed()", "grid_geometry_changed()", {}},
        {"MainWindow.grid_scrolled(480)", "grid_scrolled(480)", {}},
        {"MainWindow.window_resized()", "window_resized()", {}},
        {"MainWindow.animation_tick_hook(1000)", "animation_tick_hook(1000)", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        calls().clear();
        const QVariant result = qml(QString::fromUtf8(c.expression));
        // The whole list is compared, so a handler that runs twice, or a second one that runs
        // along with it, fails the case.
        EXPECT_EQ(calls(), std::vector<std::string>{c.call});
        if (c.result.isValid()) {
            EXPECT_EQ(result, c.result);
        }
    }
}

// Covers the two situations in which a callback finds no handler to run: none was set, or the
// handler is already running and calls its own callback again. Both give false or 0.
TEST_F(WindowTest, CallbacksWithoutHandlerOrNestedGiveTheDefault) {
    EXPECT_EQ(qml(QStringLiteral("MainWindow.key_pressed('x')")), QVariant(false));
    EXPECT_EQ(qml(QStringLiteral("MainWindow.animation_tick_hook(5)")).toInt(), 0);
    qml(QStringLiteral("MainWindow.grid_item_clicked(1)"));

    main_window_on_key_pressed(*window, [](const QString& key) {
        // While the handler runs, its slot is empty. The inner call therefore returns false at
        // once instead of entering the same handler again without end.
        const bool inner = current()->state().key_pressed(QStringLiteral("inner"));
        record(fmt::format("key_pressed({}) inner={}", key.toStdString(), inner));
        return true;
    });
    main_window_on_animation_tick_hook(*window, [](qint64 tick) {
        // The inner call passes 9 + 1 = 10 and gets 0, while the outer one still returns this
        // handler's 3.
        record(fmt::format("tick({}) inner={}", tick, current()->state().animation_tick_hook(tick + 1)));
        return 3;
    });
    EXPECT_EQ(qml(QStringLiteral("MainWindow.key_pressed('outer')")), QVariant(true));
    EXPECT_EQ(qml(QStringLiteral("MainWindow.animation_tick_hook(9)")).toInt(), 3);
    // One record for each outer call: the inner calls left none, which shows that they did not
    // reach the handlers.
    EXPECT_EQ(calls(), (std::vector<std::string>{"key_pressed(outer) inner=false", "tick(9) inner=0"}));
    // The handler is back in its slot after the run.
    EXPECT_EQ(qml(QStringLiteral("MainWindow.key_pressed('again')")), QVariant(true));

    // Play, which no button sends, still reaches the handler.
    main_window_on_command(*window, [](WindowCommand command) { record(fmt::format("command({})", int(command))); });
    // Drops the record that the "again" call has just added.
    calls().clear();
    qml(QStringLiteral("MainWindow.command(WindowCommand.Play)"));
    EXPECT_EQ(calls(), std::vector<std::string>{"command(6)"});
}

// Checks the cases in which the handle must give null: on another thread, after the window is
// gone, and when it was default-constructed.
TEST_F(WindowTest, WeakHandleYieldsTheWindowOnlyOnItsThreadWhileItLives) {
    MainWindowWeak weak = window->weak();
    EXPECT_EQ(weak.upgrade(), window.get());
    // Starts with a valid pointer, so the null found later can come only from upgrade() on the
    // other thread. The join before the check makes the result visible here.
    MainWindow* elsewhere = window.get();
    std::thread([&] { elsewhere = weak.upgrade(); }).join();
    EXPECT_EQ(elsewhere, nullptr);
    window.reset();
    // Cleared together with the window, so that the pointer kept for the handlers does not refer
    // to a destroyed object.
    current() = nullptr;
    EXPECT_EQ(weak.upgrade(), nullptr);
    EXPECT_EQ(MainWindowWeak().upgrade(), nullptr);
}

// Uses no fixture, since no window is needed. If the build succeeded, the error would stay empty
// and the comparison would fail.
TEST(MainWindowNew, RefusesAnotherThread) {
    std::string error;
    std::thread([&] {
        auto built = main_window_new();
        if (!built) error = built.error();
    }).join();
    EXPECT_EQ(error, "the window can only be built on the application's own thread");
}

// Follows the window from its hidden state after construction through showing, grabbing and full
// screen to hiding. Later steps rely on the earlier ones, as the active focus does on an active
// window.
TEST_F(WindowTest, WindowElementAndItsOperations) {
    QQuickWindow& quick = window->quick_window();
    EXPECT_EQ(quick.title(), QStringLiteral("Velto"));
    EXPECT_EQ(quick.color(), QColor(0x0f, 0x11, 0x17));
    EXPECT_EQ(quick.size(), QSize(1280, 720));
    EXPECT_EQ(quick.minimumSize(), QSize(640, 420));
    EXPECT_NE(quick.handle(), nullptr) << "the platform window exists before show";
    EXPECT_FALSE(quick.isVisible());
    QQuickItem* grid = item("gameGridList");
    // hasFocus() holds even in a hidden window. Active focus, checked below, also needs the window
    // to be active, so the two are tested apart.
    EXPECT_TRUE(grid->hasFocus());

    window->show();
    quick.requestActivate();
    // Activation is up to the window system and arrives later, so the focus can be checked only
    // after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&quick));
    EXPECT_EQ(quick.activeFocusItem(), grid);

    const QImage picture = window->grab();
    ASSERT_FALSE(picture.isNull());
    // The picture is measured in device pixels: with a ratio of 2 it would be 2560 by 1440.
    EXPECT_EQ(picture.size(), QSize(1280, 720) * quick.devicePixelRatio());
    EXPECT_EQ(QColor(picture.pixel(2, 2)), QColor(0x0f, 0x11, 0x17));

    QPixmap icon(16, 16);
    icon.fill(Qt::magenta);
    window->set_icon(QIcon(icon));
    EXPECT_FALSE(quick.icon().isNull());

    window->set_full_screen(true);
    EXPECT_EQ(quick.windowState(), Qt::WindowFullScreen);
    window->set_full_screen(false);
    window->hide();
    EXPECT_FALSE(quick.isVisible());
}

// First checks the translation by itself, then real key events through the focused item. Both
// halves must agree on the codes, as the second one compares what the handler received.
TEST_F(WindowTest, KeysReachTheHandlerAsKeyTexts) {
    const struct {
        Qt::Key key;
        QString text;
        char16_t expected;
    } cases[] = {
        {Qt::Key_Up, {}, 0xF700},       {Qt::Key_Down, {}, 0xF701},   {Qt::Key_Left, {}, 0xF702},
        {Qt::Key_Right, {}, 0xF703},    {Qt::Key_PageUp, {}, 0xF72C}, {Qt::Key_PageDown, {}, 0xF72D},
        {Qt::Key_Home, {}, 0xF729},     {Qt::Key_End, {}, 0xF72B},    {Qt::Key_F1, {}, 0xF704},
        {Qt::Key_Return, QStringLiteral("\r"), 0x0A}, {Qt::Key_Enter, QStringLiteral("\r"), 0x0A},
        {Qt::Key_Escape, QStringLiteral("\x1b"), 0x1B}, {Qt::Key_Tab, QStringLiteral("\t"), 0x09},
        {Qt::Key_Backtab, {}, 0x19},    {Qt::Key_Backspace, QStringLiteral("\b"), 0x08},
        {Qt::Key_Delete, QStringLiteral("\x7f"), 0x7F}, {Qt::Key_A, QStringLiteral("a"), u'a'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Keys without a text of their own become one fixed character, Return and Enter both turn
        // from "\r" into 0x0A, and a plain letter stays as it is.
        EXPECT_EQ(state().key_text(c.key, c.text), QString(QChar(c.expected)));
    }

    // A key on the focused game grid goes through the translation to the key handler.
    main_window_on_key_pressed(*window, [](const QString& key) {
        // Recorded in hexadecimal, so the "key a" expected below is the line feed 0x0A of Return
        // and not the letter.
        record(fmt::format("key {:x}", static_cast<unsigned>(key.at(0).unicode())));
        // Only Down is reported as handled. Return is declined and must still be recorded just
        // once.
        return key == QString(QChar(0xF701));
    });
    window->show();
    window->quick_window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->quick_window()));
    QTest::keyClick(&window->quick_window(), Qt::Key_Down);
    QTest::keyClick(&window->quick_window(), Qt::Key_Return);
    EXPECT_EQ(calls(), (std::vector<std::string>{"key f701", "key a"}));

    // An open layer and the settings dialog take the keys while they have the focus.
    state().set_menu_open(true);
    // Opening the menu and giving it the focus are separate steps; the Escape goes to the item
    // that has the focus.
    main_view_focus_menu(*window);
    QTest::keyClick(&window->quick_window(), Qt::Key_Escape);
    state().set_menu_open(false);
    state().set_settings_open(true);
    item("settingsDialog")->forceActiveFocus();
    QTest::keyClick(&window->quick_window(), Qt::Key_Tab);
    // The records were not cleared, so the first two entries are still those of the grid.
    EXPECT_EQ(calls(), (std::vector<std::string>{"key f701", "key a", "key 1b", "key 9"}));
}

TEST_F(WindowTest, GlideDurationFollowsReducedMotion) {
    AppGlobals& globals = window->globals();
    EXPECT_FALSE(globals.reduced_motion());
    EXPECT_EQ(qml(QStringLiteral("AppGlobals.glide_duration")).toInt(), 140);
    QSignalSpy changed(&globals, &AppGlobals::glide_duration_changed);
    globals.set_reduced_motion(true);
    EXPECT_EQ(qml(QStringLiteral("AppGlobals.glide_duration")).toInt(), 0);
    EXPECT_TRUE(qml(QStringLiteral("AppGlobals.reduced_motion")).toBool());
    // Setting the same value again must not emit the signal, so the count stays at 1.
    globals.set_reduced_motion(true);
    EXPECT_EQ(changed.count(), 1);
    globals.set_reduced_motion(false);
    EXPECT_EQ(globals.glide_duration(), 140);
}

}  // namespace
}  // namespace velto::ui::testing
