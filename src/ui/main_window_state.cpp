// MainWindowState: the computed properties, the key texts and the per-engine singleton instance.
#include "ui/main_window_state.hpp"

#include "ui/engine_instances.hpp"
#include "ui/table_cell_texts.hpp"
#include "ui/view_metrics.hpp"
#include "ui/view_texts.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace velto::ui {

namespace {

// Works out the window values that depend on others and hands each QML engine its own instance.
// The size setters and the signals of play mode and art style lead to recompute, which calls
// view_metrics once and stores the results through updaters that signal only a real change. The
// accessible descriptions follow their inputs through signals connected in the constructor. The
// instance registry is shared by the whole process, so an instance has to be registered before its
// engine's QML asks for it. The bar, band and key helpers read no member.
EngineInstances<MainWindowState>& instances() {
    static EngineInstances<MainWindowState> all;
    return all;
}

/// The narrowest each Manage table column of short texts shows them whole in: a year, a store's
/// name, "Yes" or "No", a play time, a date and the star, with the column's heading and its sort
/// mark. The columns of names (title, platform, developer, publisher) keep their share of the
/// narrowest table and cut what does not fit. A left-aligned text is cut 8 px short of its column; a
/// pixel more allows for the text engine's rounding.
std::array<double, 10> table_column_least() {
    // Widths hold only for the font they are measured in, so size and weight here have to match
    // the drawn heading, as FONT_PIXELS does for the cells.
    QFont heading_font = QGuiApplication::font();
    heading_font.setPixelSize(12);
    heading_font.setWeight(QFont::Bold);
    QFont cell_font = QGuiApplication::font();
    cell_font.setPixelSize(TableCellTexts::FONT_PIXELS);
    const QFontMetricsF headings(heading_font);
    const QFontMetricsF cells(cell_font);
    const auto widest = [](const QFontMetricsF& metrics, std::initializer_list<QString> texts) {
        double most = 0;
        for (const QString& text : texts) most = std::max(most, metrics.horizontalAdvance(text));
        return most;
    };
    const auto sortable = [&](const QString& word) {
        // Both sort marks are measured because their glyphs may differ in width; the column then
        // keeps its width when the order is reversed.
        return widest(headings, {word + QStringLiteral(" \u25B2"), word + QStringLiteral(" \u25BC")});
    };
    // Rounds up to whole pixels after adding the gap and the spare pixel: with a gap of 8, a text
    // 40.3 wide needs 49.3 and gets 50.
    const auto left = [](double text) { return std::ceil(text + TableCellTexts::END_GAP + 1); };
    double date = 0;
    // The month names differ in width, so each is measured with the same sample day and year, and
    // the widest sets the column.
    for (const char* month : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
        date = std::max(date, cells.horizontalAdvance(QString::fromLatin1(month) + QStringLiteral(" 30, 2000")));
    const auto names = [](TableColumn column) { return MIN_TABLE_WIDTH * TABLE_COLUMN_FRACTIONS[std::size_t(column)]; };
    // A column is known by its position alone, so this order has to stay that of TableColumn;
    // names() indexes the fractions by the same enum.
    return {
        names(TableColumn::Title),
        names(TableColumn::Platform),
        left(std::max(sortable(QStringLiteral("Year")), cells.horizontalAdvance(QStringLiteral("0000")))),
        names(TableColumn::Developer),
        names(TableColumn::Publisher),
        left(std::max(headings.horizontalAdvance(QStringLiteral("Store")),
                      widest(cells, {QStringLiteral("Steam"), QStringLiteral("Local"), QStringLiteral("Epic"),
                                     QStringLiteral("GOG"), QStringLiteral("Xbox")}))),
        left(std::max(headings.horizontalAdvance(QStringLiteral("Installed")),
                      widest(cells, {QStringLiteral("Yes"), QStringLiteral("No")}))),
        left(std::max(sortable(QStringLiteral("Play time")),
                      widest(cells, {QStringLiteral("59 min"), QStringLiteral("99.9 hours"), QStringLiteral("999 hours")}))),
        left(std::max(sortable(QStringLiteral("Last played")), date)),
        // Centred, with no gap.
        std::ceil(std::max(headings.horizontalAdvance(QStringLiteral("\u2605")), cells.horizontalAdvance(QStringLiteral("\u2605"))) + 2),
    };
}

}  // namespace

QList<TickRow> default_art_kind_ticks() { return {{true}, {true}, {true}, {true}, {false}}; }

MainWindowState::MainWindowState(QObject* parent) : QObject(parent) {
    // Each entry of the property table expands to one ++count, so the compiler does the counting.
    // Adding or removing a property stops the build until the number and the message are changed
    // too.
    static_assert(
        [] {
            int count = 0;
#define VELTO_MW_COUNT(kind, type, name, initial) ++count;
            VELTO_MAIN_WINDOW_PROPS(VELTO_MW_COUNT)
#undef VELTO_MW_COUNT
            return count;
        }() == 158,
        "the window has 158 public properties");
    // Comes before recompute, which passes these widths to view_metrics. The application's font
    // has to be set by now, since the widths are measured only here.
    column_least_ = table_column_least();
    recompute();
    // Play mode and art style are the inputs of recompute that change through their own setters,
    // so their signals have to trigger it. The sizes need no connection: set_window_size and
    // set_grid_view_size call recompute themselves.
    connect(this, &MainWindowState::play_mode_changed, this, &MainWindowState::recompute);
    connect(this, &MainWindowState::grid_art_choice_changed, this, &MainWindowState::recompute);
    follow_descriptions();
}

MainWindowState::~MainWindowState() = default;

// Looks the instance up by the engine that QML passes. QQmlEngine derives from QJSEngine, so this
// pointer and the one given to register_for_engine mean the same engine.
MainWindowState* MainWindowState::create(QQmlEngine*, QJSEngine* js_engine) { return instances().get(js_engine); }

void MainWindowState::register_for_engine(QQmlEngine* engine, MainWindowState* state) {
    instances().add(engine, state);
}

void MainWindowState::unregister_engine(QQmlEngine* engine) { instances().remove(engine); }

void MainWindowState::set_window_size(qreal width, qreal height) {
    // An unchanged size costs nothing. Otherwise both sides are stored before recompute, so the
    // layout is not worked out from a new width and an old height.
    if (window_width_ == width && window_height_ == height) return;
    window_width_ = width;
    window_height_ = height;
    recompute();
}

// The two updaters signal at once, before recompute runs, so a handler of the viewport's width
// still sees the old tile sizes and perhaps the old height.
void MainWindowState::set_grid_view_size(qreal width, qreal height) {
    update_grid_viewport_width(width);
    update_grid_viewport_height(height);
    recompute();
}

// All results come from one snapshot of the inputs, but they are published one by one. A handler
// run by an early signal, such as that of the body width, can still read old values of the
// properties further down. A new input of view_metrics also needs a trigger that leads here.
void MainWindowState::recompute() {
    const ViewMetrics m = view_metrics({.play = play_mode_,
                                        .art_style = grid_art_choice_,
                                        .window_width = window_width_,
                                        .window_height = window_height_,
                                        .grid_visible_width = grid_viewport_width_,
                                        .grid_visible_height = grid_viewport_height_,
                                        .column_least = column_least_});
    update_content_width(m.body_width);
    update_show_tile_captions(m.show_tile_captions);
    update_grid_tile_width(m.tile_width);
    update_grid_tile_height(m.tile_height);
    update_grid_tile_gap(m.tile_spacing);
    update_grid_margin(m.grid_padding);
    update_grid_row_height(m.grid_row_height);
    update_table_width(m.table_width);
    // The list is compared by its values, so a recompute that ends in the same widths leaves the
    // table's bindings alone.
    update_grid_column_widths(QList<qreal>(m.column_widths.begin(), m.column_widths.end()));
    update_body_inset_x(m.body_inset_x);
    update_body_inset_y(m.body_inset_y);
    update_body_height(m.body_height);
    update_details_row_width(m.details_row_width);
    update_menu_card_x(m.menu_card_x);
    update_menu_card_y(m.menu_card_y);
    update_cover_picker_card_x(m.cover_picker_card_x);
    update_found_card_x(m.found_card_x);
    update_found_card_y(m.found_card_y);
}

// Called once, from the constructor; a second call would double every connection. The lambdas
// capture this, and this is also the context of the connections, so they end with the object.
void MainWindowState::follow_descriptions() {
    // Each text is worked out again when a value it reads changes, a row of its model included.
    auto follow = [this](auto update, auto... changes) {
        // The first run fills the text at the start, before any signal has come.
        update();
        (connect(this, changes, this, update), ...);
    };
    // Connecting to the model once is enough, because setting a row list hands new rows to the
    // same model and does not replace it. dataChanged reports rows edited in place, count_changed
    // a different number of rows.
    auto rows = [this](RowListModel* model, auto update) {
        connect(model, &QAbstractItemModel::dataChanged, this, update);
        connect(model, &RowListModel::count_changed, this, update);
    };
    auto grid_label = [this] { update_grid_accessible_label(home_row_announcement(recent_games_->rows(), home_row_focus_)); };
    follow(grid_label, &MainWindowState::home_row_focus_changed);
    rows(recent_games_, grid_label);
    auto menu = [this] { update_menu_accessible_description(menu_description(menu_items_->rows(), menu_index_, menu_first_row_)); };
    follow(menu, &MainWindowState::menu_index_changed, &MainWindowState::menu_first_row_changed);
    rows(menu_items_, menu);
    auto keyboard = [this] {
        update_keyboard_accessible_description(
            keyboard_description(keyboard_title_, search_text_, keyboard_keys_->rows(), keyboard_key_index_));
    };
    // Every value that the lambda reads needs its signal here or its model in rows(); one left out
    // would leave the spoken text stale until another input changes.
    follow(keyboard, &MainWindowState::keyboard_title_changed, &MainWindowState::search_text_changed,
           &MainWindowState::keyboard_key_index_changed);
    rows(keyboard_keys_, keyboard);
    auto cover = [this] {
        update_cover_picker_accessible_description(
            cover_picker_description(cover_choices_->count(), cover_index_, cover_picker_status_));
    };
    follow(cover, &MainWindowState::cover_index_changed, &MainWindowState::cover_picker_status_changed);
    // The text uses only the number of covers, so a change inside a row works out the same text
    // again, and the updater then signals nothing.
    rows(cover_choices_, cover);
    auto details = [this] {
        update_details_accessible_description(::velto::ui::details_description(details_actions_->rows(), details_action_index_, details_status_));
    };
    follow(details, &MainWindowState::details_action_index_changed, &MainWindowState::details_status_changed);
    rows(details_actions_, details);
    auto found = [this] {
        update_found_accessible_description(
            found_description(found_programs_->rows(), found_index_, found_first_row_, found_count_, found_add_label_));
    };
    follow(found, &MainWindowState::found_index_changed, &MainWindowState::found_first_row_changed,
           &MainWindowState::found_count_changed, &MainWindowState::found_add_label_changed);
    rows(found_programs_, found);
}

QVariantMap MainWindowState::fit_top_bar(qreal room, bool play, qreal title, qreal chooser, qreal clock,
                                         const QList<qreal>& labels) const {
    // The qualified name reaches the free function; inside the class the bare name would find this
    // member instead.
    const TopBarFit fit = ::velto::ui::fit_top_bar(
        {.room = room, .play = play, .title = title, .chooser = chooser, .clock = clock, .labels = {labels.begin(), labels.end()}});
    // QML reads the results by these keys, and a misspelt or renamed key gives undefined there,
    // with no error from the C++ compiler.
    return {{QStringLiteral("fits"), fit.fits},           {QStringLiteral("search"), fit.search},
            {QStringLiteral("show_search"), fit.show_search}, {QStringLiteral("show_clock"), fit.show_clock},
            {QStringLiteral("show_title"), fit.show_title},   {QStringLiteral("text_scale"), fit.text_scale},
            {QStringLiteral("padding"), fit.padding},     {QStringLiteral("label_cap"), fit.label_cap},
            {QStringLiteral("chooser"), fit.chooser}};
}

// The sizes come in as arguments and not from members, so a QML binding that passes its properties
// is evaluated again when one of them changes.
QVariantMap MainWindowState::play_bands(qreal body_height, qreal home_height, qreal home_fixed_height, int art_style,
                                        qreal window_height) const {
    const PlayBands bands = ::velto::ui::play_bands({.body_height = body_height,
                                                     .home_height = home_height,
                                                     .home_fixed_height = home_fixed_height,
                                                     .art_style = art_style,
                                                     .window_height = window_height});
    return {{QStringLiteral("hero_height"), bands.hero_height}, {QStringLiteral("home_scale"), bands.home_scale}};
}

// Gives the handlers one string for every key. Keys without a character of their own get a private
// use code, so Key_Up gives U+F700 whatever the event's text is, while a typed letter passes
// through with its case.
QString MainWindowState::key_text(int key, const QString& text) const {
    switch (key) {
    case Qt::Key_Up: return QString(QChar(0xF700));
    case Qt::Key_Down: return QString(QChar(0xF701));
    case Qt::Key_Left: return QString(QChar(0xF702));
    case Qt::Key_Right: return QString(QChar(0xF703));
    case Qt::Key_PageUp: return QString(QChar(0xF72C));
    case Qt::Key_PageDown: return QString(QChar(0xF72D));
    case Qt::Key_Home: return QString(QChar(0xF729));
    case Qt::Key_End: return QString(QChar(0xF72B));
    case Qt::Key_F1: return QString(QChar(0xF704));
    // The main Return and the keypad's Enter both give a line feed, so handlers need to test for
    // one code; Qt's own text for them is a carriage return.
    case Qt::Key_Return:
    case Qt::Key_Enter: return QString(QChar(0x000A));
    case Qt::Key_Escape: return QString(QChar(0x001B));
    case Qt::Key_Tab: return QString(QChar(0x0009));
    // Qt reports Shift+Tab as Key_Backtab, and its separate code lets handlers tell it from Tab
    // without looking at the modifiers.
    case Qt::Key_Backtab: return QString(QChar(0x0019));
    case Qt::Key_Backspace: return QString(QChar(0x0008));
    case Qt::Key_Delete: return QString(QChar(0x007F));
    // The text may be empty, as for a modifier pressed alone, so callers have to accept an empty
    // result.
    default: return text;
    }
}

}  // namespace velto::ui
