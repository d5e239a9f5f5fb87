// The window benchmarks' platform, frames and waits.
#include "bench_window.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace velto::bench {

void choose_window_platform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

bool next_frame(QQuickWindow& window) {
    QEventLoop loop;
    bool drawn = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    QTimer::singleShot(PATIENCE_MS, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
    return drawn;
}

bool run_until(const std::function<bool()>& done, int patience_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > patience_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

bool rows_in_view_loaded(const ui::UiState& state) {
    if (!state.result_known || !state.grid_model) return false;
    const std::uint64_t end = std::min(state.game_count, state.range_end * state.columns);
    for (std::uint64_t i = state.range_first * state.columns; i < end; ++i)
        if (!ui::grid_model::grid_model_cached_row(*state.grid_model, i)) return false;
    return true;
}

}  // namespace velto::bench
