// Background jobs: short-lived threads that own their inputs, do slow work (disk, network) off the
// UI thread and hand exactly one result back to a continuation that runs on the UI thread. When
// Velto closes, each is joined before the window goes: a write under way finishes, a request on
// the network is cancelled, and no continuation runs any more.
#pragma once

#include "ui/ui_proxy.hpp"

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <utility>

namespace velto::ui {

namespace detail {
/// Starts `body` on a long thread "velto-job" of the program, which shut-down joins; counts it
/// while it runs. Once Velto is closing it runs on the calling thread instead. A thread that
/// cannot be started ends the program.
void spawn_job(std::move_only_function<void()> body);
/// As `spawn_job`, but a thread that cannot be started is reported, uncounted, to the caller.
std::expected<void, std::string> try_spawn_job(std::move_only_function<void()> body);
}  // namespace detail

/// Runs `work` on a thread of its own; its result is posted to `continuation`, which runs once on
/// the UI thread. When the event loop is gone by then, the result is dropped with its closure.
/// `work` must own everything it uses (copies of the inputs, its own library connection).
template <class Work, class Continuation>
void start_job(Work work, Continuation continuation) {
    detail::spawn_job([work = std::move(work), continuation = std::move(continuation)]() mutable {
        auto result = work();
        post_to_ui([continuation = std::move(continuation), result = std::move(result)]() mutable {
            continuation(std::move(result));
        });
    });
}

/// The jobs still running.
std::size_t running_jobs();

/// Waits at most `limit` for the running jobs to end; true when none is left.
bool wait_for_jobs(std::chrono::milliseconds limit);

}  // namespace velto::ui
