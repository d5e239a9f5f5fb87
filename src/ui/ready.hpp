// "ready" on the standard output once the first screen with library results is on the screen at the
// size the window is shown at, for the scripts and tests that start Velto with --print-when-ready.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <vector>

class QQuickWindow;

namespace velto::ui {

struct UiState;

/// Writes "ready" and a line break, flushed; an error is ignored.
void print_ready_once();

/// The ready print's timer and its watch on the window's frames. The UI state holds it, so both end
/// with the state: a print asked for in one run of the window never comes in a later one.
class ReadyWatch {
public:
    ReadyWatch();
    ReadyWatch(const ReadyWatch&) = delete;
    ReadyWatch& operator=(const ReadyWatch&) = delete;
    ~ReadyWatch();

    /// Prints `delay` from now, unless it printed already or prints before then.
    void print_after(std::chrono::milliseconds delay);
    /// Prints at the first frame that `window` puts on the screen from now on at the size it is shown
    /// at, or `patience` from now when none comes (a window that is not drawn).
    void print_at_frame(QQuickWindow& window, std::chrono::milliseconds patience);
    /// Whether a print is due later.
    bool waiting() const { return timer_.isActive(); }

private:
    /// What the render thread tells of the frames after the watch began: whether one was
    /// synchronised with the window's items since, and whether such a frame is on the screen.
    struct FrameMarks {
        std::atomic<bool> synced{false};
        std::atomic<bool> shown{false};
    };

    void print();
    void stop_watching();

    QTimer timer_;
    QObject frames_;  ///< the context of the frame watch, which goes with it
    std::vector<QMetaObject::Connection> frame_watch_;
    bool printed_ = false;
};

/// The size `window` is shown at: the screen's for a full-screen window, which gets it from the window
/// manager (or the platform) a moment after it asked; else the size it has.
QSize shown_size(const QQuickWindow& window);

/// Called whenever the grid's visible range has been worked out with the rows in view filled: the
/// first time a query result is known and --print-when-ready was given, prints "ready" at the next
/// frame drawn once the window has its shown size (20 ms later without a window). Never more than
/// once a run.
void maybe_print_ready(UiState& state);

}  // namespace velto::ui
