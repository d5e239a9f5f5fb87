// The single-shot ready print.
#include "ui/ready.hpp"

#include "ui/ui_state.hpp"

#include <QTimer>

#include <cstdio>

namespace velto::ui {

void print_ready_once() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

void maybe_print_ready(UiState& state) {
    if (!state.result_known || !state.print_when_ready || state.ready_printed) return;
    state.ready_printed = true;
    QTimer::singleShot(20, &print_ready_once);
}

}  // namespace velto::ui
