// The found-programs checklist: opening it, its row window, ticking, adding and leaving.
#include "screens/found_programs/found_programs.hpp"

#include "screens/found_programs/found_programs_jobs.hpp"
#include "screens/row_window.hpp"
#include "screens/screen_entries.hpp"
#include "stores/local_games.hpp"
#include "ui/main_view.hpp"
#include "ui/qstring.hpp"
#include "ui/ui_state.hpp"

#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace velto::screens {

namespace {

constexpr double ROW_HEIGHT = 48;
constexpr double ROW_GAP = 8;
constexpr double CARD_PADDING = 24;
constexpr double CARD_MAX_WIDTH = 900;
constexpr double CARD_MAX_HEIGHT = 720;
constexpr double CARD_MARGIN = 48;
// Comes to 46.8, which the footer height rounds up to 47.
constexpr double ADD_BUTTON_HEIGHT = 18 * 2.6;
constexpr int HEADING_PIXELS = 20;
constexpr int HINT_PIXELS = 15;
constexpr std::uint64_t FOCUS_LEAD = 4;  // the focus stands fifth from the top
constexpr std::uint64_t PAGE_STEP = 8;

QString heading_text(std::uint64_t count) {
    return QStringLiteral("Found %1 programs. Untick anything that isn't a game.").arg(count);
}

/// The rows that fit in the window's card, measured with the fonts the card draws its texts in.
std::uint64_t rows_that_fit(ui::MainWindow& window, std::uint64_t count) {
    // The card is the window less its margin, up to a largest size: a window 1280 by 700 gives a
    // card of 900 by 652.
    const QQuickWindow& quick = window.quick_window();
    const double card_width = std::min(quick.width() - CARD_MARGIN, CARD_MAX_WIDTH);
    const double card_height = std::min(quick.height() - CARD_MARGIN, CARD_MAX_HEIGHT);
    // The heading wraps, so its height depends on the width inside the padding, at most 900 - 48 =
    // 852. A narrow window can make it taller and leave room for fewer rows.
    const double heading_height = wrapped_text_height(heading_text(count), HEADING_PIXELS, true, card_width - 2 * CARD_PADDING);
    // The button and the hint share the footer row, so the taller of the two sets its height.
    const double footer_height = std::max(std::ceil(ADD_BUTTON_HEIGHT), text_line_height(HINT_PIXELS, false));
    return found_rows_on_screen(card_height, heading_height, footer_height);
}

std::uint64_t ticked_count(const UiState& state) {
    return static_cast<std::uint64_t>(std::ranges::count(state.found_programs, true, &ui::FoundProgramChoice::ticked));
}

}  // namespace

std::uint64_t found_rows_on_screen(double card_height, double heading_height, double footer_height) {
    return rows_in_card({ROW_HEIGHT, ROW_GAP, MAX_FOUND_ROWS}, card_height, CARD_PADDING, heading_height, footer_height);
}

// With 30 programs, 10 rows shown and the focus on 12, the first row is 12 - 4 = 8. The focus may
// also equal `count`, which is the Add button; the window then stands at the end of the list, here
// at 20.
std::uint64_t found_first_row(std::uint64_t focus, std::uint64_t count, std::uint64_t shown) {
    return first_row_around(focus, count, shown, FOCUS_LEAD);
}

std::string found_add_label(std::uint64_t ticked) {
    if (ticked == 0) return "Tick a game to add it";
    if (ticked == 1) return "Add 1 game";
    return "Add " + std::to_string(ticked) + " games";
}

void open_found_programs(UiState& state, std::vector<stores::FoundProgram> programs) {
    // The scan ran while the person could go elsewhere: whatever is open now gives way.
    close_overlay(state);
    // The list is built anew from the scan, so ticks from an earlier opening don't carry over.
    state.found_programs.clear();
    state.found_programs.reserve(programs.size());
    for (stores::FoundProgram& program : programs) {
        // A program with a start problem is listed but starts unticked, and toggle_found_program
        // keeps it that way.
        const bool startable = !program.start_problem;
        state.found_programs.push_back({std::move(program.title), std::move(program.path), startable, program.start_problem});
    }
    // With an empty list, position 0 is already the Add button, because the button's index is the
    // number of programs.
    state.found_focus = 0;
    state.overlay = {ui::OverlayKind::FoundPrograms, 0};
    refresh_found_programs(state);
    // The rows are written before the checklist is shown, and the keyboard focus moves into it
    // last, once it is open.
    if (ui::MainWindow* window = state.window.upgrade()) {
        window->state().set_settings_open(false);
        window->state().set_found_programs_open(true);
        ui::main_view_focus_found_programs(*window);
    }
}

// Call this after each change to the list, a tick or the focus, since the window holds only copies
// of them. Without a window it does nothing, and the state keeps the change.
void refresh_found_programs(UiState& state) {
    ui::MainWindow* window = state.window.upgrade();
    if (!window) return;
    const std::uint64_t count = state.found_programs.size();
    const std::uint64_t shown = rows_that_fit(*window, count);
    const std::uint64_t first = found_first_row(state.found_focus, count, shown);
    QList<ui::FoundProgram> rows;
    // Both bounds are needed: `shown` is at least 1 even when the list is empty, and a short list
    // ends before the card is full.
    for (std::uint64_t i = first; i < count && i < first + shown; ++i) {
        const ui::FoundProgramChoice& program = state.found_programs[i];
        // The path is shown as text; bytes that are not UTF-8 show as replacement characters.
        QString path = QString::fromStdString(program.path.string());
        if (program.start_problem) path += QStringLiteral("  ·  ") + ui::to_qstring(*program.start_problem);
        rows.push_back({std::move(path), QString::fromStdString(program.title), program.ticked});
    }
    ui::MainWindowState& props = window->state();
    props.set_found_programs(std::move(rows));
    // The window gets only the visible rows, while focus and count refer to the whole list. The
    // first row's index ties the two together.
    props.set_found_first_row(static_cast<int>(first));
    props.set_found_index(static_cast<int>(state.found_focus));
    props.set_found_count(static_cast<int>(count));
    props.set_found_add_label(QString::fromStdString(found_add_label(ticked_count(state))));
}

void toggle_found_program(UiState& state, std::int64_t index) {
    // Must come before the cast: -1 would turn into a huge unsigned number, which the clamp below
    // would take for the Add button.
    if (index < 0) return;
    const std::uint64_t count = state.found_programs.size();
    // Anything past the last program counts as the Add button: with 3 programs, index 3 or higher
    // gives focus 3.
    state.found_focus = std::min(static_cast<std::uint64_t>(index), count);
    if (state.found_focus < count) {
        ui::FoundProgramChoice& program = state.found_programs[state.found_focus];
        // A program with a start problem can never become ticked; choosing it only moves the focus
        // there.
        program.ticked = !program.ticked && !program.start_problem;
        return refresh_found_programs(state);
    }
    // The Add button: the ticked programs are taken before leaving empties the list.
    std::vector<stores::FoundProgram> ticked = ticked_found_programs(state);
    // With nothing ticked the checklist stays open, and the button's label says to tick a game.
    if (ticked.empty()) return refresh_found_programs(state);
    // Leaving first opens the settings; the adding then works from the copy taken above, as the
    // list is empty by now.
    leave_found_programs(state);
    add_found_programs(state, std::move(ticked));
}

// Copies titles and paths and leaves the state as it is, so the result outlives the clearing of
// the list.
std::vector<stores::FoundProgram> ticked_found_programs(const UiState& state) {
    std::vector<stores::FoundProgram> ticked;
    for (const ui::FoundProgramChoice& program : state.found_programs) {
        if (program.ticked) ticked.push_back({program.title, program.path});
    }
    return ticked;
}

void leave_found_programs(UiState& state) {
    state.found_programs.clear();
    state.found_focus = 0;
    state.overlay = {};
    // With the list already empty, this clears the rows, count and focus in the window, so the
    // next opening doesn't begin with old ones.
    refresh_found_programs(state);
    if (ui::MainWindow* window = state.window.upgrade()) window->state().set_found_programs_open(false);
    // With or without adding, the person lands on the Library settings, on its tab.
    open_settings_at(state, "Library");
}

void found_programs_action(UiState& state, input::Action action) {
    using input::Action;
    // The focus runs from 0 to `count`, both included, the last being the Add button: 3 programs
    // give 4 positions.
    const std::uint64_t count = state.found_programs.size();
    // A reference, so the cases below change the state itself and the refresh at the end shows it.
    std::uint64_t& focus = state.found_focus;
    switch (action) {
    // Compared before subtracting because the focus is unsigned: 0 - 1 would wrap to a huge
    // number. PageUp does the same, so 9 goes to 1, and 8 or less goes to 0.
    case Action::Up: focus = focus > 0 ? focus - 1 : 0; break;
    case Action::Down: focus = std::min(focus + 1, count); break;
    case Action::PageUp: focus = focus > PAGE_STEP ? focus - PAGE_STEP : 0; break;
    case Action::PageDown: focus = std::min(focus + PAGE_STEP, count); break;
    // Confirm and Back return at once because the functions they call do their own refresh.
    case Action::Confirm: return toggle_found_program(state, static_cast<std::int64_t>(focus));
    case Action::Back: return leave_found_programs(state);
    default: return;
    }
    refresh_found_programs(state);
}

}  // namespace velto::screens
