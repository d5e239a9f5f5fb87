// One started Velto shared by the cases of a benchmark run: started on the first case that asks,
// taken down at the end of the run while the application object still exists.
#pragma once

#include "bench_support.hpp"

#include "app/startup.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace velto::bench {

/// `Run` holds the started program in a member `app`; `start` makes one (none after skipping the
/// case with its reason). A start is tried once: after a failed one every case is skipped.
template <class Run>
class SharedRun {
public:
    template <class Start>
    static Run* get(benchmark::State& state, Start&& start) {
        if (!slot() && !tried()) {
            tried() = true;
            slot() = start(state);
        }
        if (!slot()) skip(state, storage::DbError{SQLITE_ERROR, "Velto did not start"});
        return slot().get();
    }

    static void stop() {
        if (slot()) app::stop_app(slot()->app);
        slot().reset();
    }

private:
    static std::unique_ptr<Run>& slot() {
        static std::unique_ptr<Run> run;
        return run;
    }
    static bool& tried() {
        static bool once = false;
        return once;
    }
};

}  // namespace velto::bench
