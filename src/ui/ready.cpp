// The ready print: armed once the first result is laid out at the window's shown size, printed at
// the frame that shows it.
#include "ui/ready.hpp"

#include "ui/main_window.hpp"
#include "ui/ui_state.hpp"

#include <QPointer>
#include <QQuickWindow>
#include <QScreen>

#include <cstdio>
#include <memory>
#include <utility>

namespace velto::ui {

namespace {

/// Without a window there is no frame to wait for: "ready" comes this long after the layout.
constexpr auto READY_DELAY = std::chrono::milliseconds(20);
/// A window at its shown size that draws no frame in this time (one that is not exposed) is ready all the same.
constexpr auto FRAME_PATIENCE = std::chrono::milliseconds(1000);
/// A full-screen window that never gets the screen's size (a window manager that refuses it) is
/// ready this long after its first result was laid out.
constexpr auto SIZE_PATIENCE = std::chrono::milliseconds(3000);

}  // namespace

void print_ready_once() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

ReadyWatch::ReadyWatch() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &frames_, [this] { print(); });
}

ReadyWatch::~ReadyWatch() = default;

void ReadyWatch::print_after(std::chrono::milliseconds delay) {
    if (!printed_) timer_.start(delay);
}

void ReadyWatch::print_at_frame(QQuickWindow& window, std::chrono::milliseconds patience) {
    if (printed_) return;
    stop_watching();
    // With the threaded render loop a frame synchronised before now may still be on its way to the
    // screen; the marks are set on the render thread, the one that knows which frame is which, and
    // only a frame synchronised after this call counts.
    auto marks = std::make_shared<FrameMarks>();
    frame_watch_.push_back(QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &frames_, [marks] { marks->synced = true; }, Qt::DirectConnection));
    frame_watch_.push_back(QObject::connect(
        &window, &QQuickWindow::frameSwapped, &frames_, [marks] { marks->shown = marks->synced.load(); },
        Qt::DirectConnection));
    // Queued when the frame was drawn on the render thread: the window may have been resized since.
    frame_watch_.push_back(
        QObject::connect(&window, &QQuickWindow::frameSwapped, &frames_, [this, marks, shown = QPointer(&window)] {
            if (marks->shown && shown && shown->size() == shown_size(*shown)) print();
        }));
    print_after(patience);
}

void ReadyWatch::stop_watching() {
    for (const QMetaObject::Connection& watch : frame_watch_) QObject::disconnect(watch);
    frame_watch_.clear();
}

void ReadyWatch::print() {
    timer_.stop();
    stop_watching();
    if (std::exchange(printed_, true)) return;
    print_ready_once();
}

QSize shown_size(const QQuickWindow& window) {
    const QScreen* screen = window.screen();
    if ((window.windowStates() & Qt::WindowFullScreen) && screen != nullptr) return screen->geometry().size();
    return window.size();
}

void maybe_print_ready(UiState& state) {
    if (!state.result_known || !state.print_when_ready || state.ready_printed) return;
    MainWindow* window = state.window.upgrade();
    if (window == nullptr) {
        state.ready_printed = true;
        state.ready_watch->print_after(READY_DELAY);
        return;
    }
    QQuickWindow& shown = window->quick_window();
    // A full-screen start may lay the first result out at the window's first size, and the window
    // gets the screen's only after that: "ready" waits for the layout at that size.
    if (shown.size() != shown_size(shown)) {
        if (!state.ready_watch->waiting()) state.ready_watch->print_after(SIZE_PATIENCE);
        return;
    }
    state.ready_printed = true;
    state.ready_watch->print_at_frame(shown, FRAME_PATIENCE);
    shown.update();
}

}  // namespace velto::ui
