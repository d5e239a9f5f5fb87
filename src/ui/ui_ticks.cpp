// The clock tick and its timer.
#include "ui/ui_ticks.hpp"

#include "ui/text_formats.hpp"
#include "ui/ui_state.hpp"

namespace velto::ui {

namespace {

constexpr auto TICK_PERIOD = std::chrono::seconds(5);

}  // namespace

void format_clock_text(UiState& state) {
    if (MainWindow* window = state.window.upgrade())
        window->state().set_clock_text(QString::fromStdString(local_clock_text(std::chrono::system_clock::now())));
}

// A tick that finds the slot empty or the state borrowed changes nothing; the repeating timer
// tries again.
void clock_tick() { with_ui_state(format_clock_text); }

void start_clock(UiState& state) {
    // The timer first fires after a whole period, so the text is set here.
    format_clock_text(state);
    state.clock_timer->start(true, TICK_PERIOD, &clock_tick);
}

}  // namespace velto::ui
