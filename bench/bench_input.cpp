// What people feel of the input path at 100,000 games, in Manage mode: a Down action to the next
// drawn frame (which shows the new selection), and a typed search letter to the frame drawn once the
// new result's first row is there (one letter and its removal; first letters in turn; a word a letter
// at a time, each waited for; a word typed a letter a frame); beside a bare frame of the same window
// (the floor), in one run.
#include "bench_support.hpp"
#include "bench_window.hpp"

#include "app/startup.hpp"
#include "storage/library.hpp"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(VeltoPlugin)

namespace velto::bench {

namespace fs = std::filesystem;

namespace {

constexpr int GAMES = 100000;

}  // namespace

// One started Velto on a copy of the generated library, shared by the cases of this run.
class Running {
public:
    static Running* get(benchmark::State& state) {
        if (!slot() && !tried()) {
            tried() = true;
            slot() = start(state);
        }
        if (!slot()) skip(state, storage::DbError{SQLITE_ERROR, "Velto did not start"});
        return slot().get();
    }
    /// Takes the run down while the application object still exists.
    static void stop() {
        if (slot()) app::stop_app(slot()->app);
        slot().reset();
    }

    ui::UiState& ui() { return app.state->state; }
    ui::MainWindowState& props() { return app.window->state(); }
    QQuickWindow& window() { return app.window->quick_window(); }

    bool rows_in_view_loaded() { return bench::rows_in_view_loaded(ui()); }

    app::StartedApp app;

private:
    static std::unique_ptr<Running>& slot() {
        static std::unique_ptr<Running> running;
        return running;
    }
    static bool& tried() {
        static bool once = false;
        return once;
    }
    static std::unique_ptr<Running> start(benchmark::State& state) {
        auto folder = library_folder("input", GAMES);
        if (!folder) {
            skip(state, folder.error());
            return nullptr;
        }
        app::StartOptions options;
        options.data_dir = *folder;
        auto started = app::start_app(options);
        if (!started) {
            skip(state, storage::DbError{SQLITE_ERROR, started.error()});
            return nullptr;
        }
        auto running = std::make_unique<Running>(Running{std::move(*started)});
        running->app.window->show();
        if (!run_until([&] { return running->rows_in_view_loaded() && running->ui().game_count > GAMES / 2; }) ||
            !next_frame(running->window())) {
            skip(state, storage::DbError{SQLITE_ERROR, "the library never showed"});
            return nullptr;
        }
        return running;
    }
};

namespace {

void BM_FloorBareFrame(benchmark::State& state) {
    Running* running = Running::get(state);
    if (running == nullptr) return;
    for (auto _ : state)
        if (!next_frame(running->window())) return skip(state, storage::DbError{SQLITE_ERROR, "no frame was drawn"});
}

void BM_DownToFrame(benchmark::State& state) {
    Running* running = Running::get(state);
    if (running == nullptr) return;
    bool down = true;
    for (auto _ : state) {
        // Down and Up in turn, so the selection stays among the loaded pages.
        const std::uint64_t before = running->ui().selection;
        running->props().key_pressed(down ? QStringLiteral("\uF701") : QStringLiteral("\uF700"));
        down = !down;
        if (running->ui().selection == before || !next_frame(running->window()))
            return skip(state, storage::DbError{SQLITE_ERROR, "the selection did not move"});
        state.PauseTiming();
        run_until([&] { return running->rows_in_view_loaded(); });
        state.ResumeTiming();
    }
}

void BM_SearchLetterToFrame(benchmark::State& state) {
    Running* running = Running::get(state);
    if (running == nullptr) return;
    int turn = 0;
    double answer_ms = 0;
    for (auto _ : state) {
        // The search field's edit with one letter more, and back: each a new first row.
        const auto ids = running->ui().grid_model->ids;
        QElapsedTimer clock;
        clock.start();
        running->props().search_edited(turn++ % 2 == 0 ? QStringLiteral("s") : QString());
        if (!run_until([&] { return running->ui().grid_model->ids != ids; }))
            return skip(state, storage::DbError{SQLITE_ERROR, "the search was never answered"});
        answer_ms += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!run_until([&] { return running->rows_in_view_loaded(); }) || !next_frame(running->window()))
            return skip(state, storage::DbError{SQLITE_ERROR, "the search never showed"});
    }
    // How much of it is the database's answer (the query's ids), before the page and the frame.
    state.counters["answer_ms"] = answer_ms / static_cast<double>(state.iterations());
}

/// Several searches in turn, each a first letter of its own or a word typed on from the last,
/// each measured from its edit to the frame that shows its first row.
void BM_SearchTextsToFrame(benchmark::State& state, std::vector<std::string> texts) {
    Running* running = Running::get(state);
    if (running == nullptr) return;
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::string wanted = texts[turn++ % texts.size()];
        running->props().search_edited(QString::fromStdString(wanted));
        const auto shown = [&] {
            const ui::UiState& s = running->ui();
            return s.library_query.search == wanted && !s.incoming_result && s.db->generation == s.grid_model->generation &&
                   running->rows_in_view_loaded();
        };
        if (!run_until(shown) || !next_frame(running->window()))
            return skip(state, storage::DbError{SQLITE_ERROR, "the search never showed"});
    }
}

/// A word typed a letter a frame, without waiting for the answers: from its last letter to the
/// frame that shows the word's first row (the answers of the letters before are superseded).
void BM_SearchWordTypedToFrame(benchmark::State& state) {
    Running* running = Running::get(state);
    if (running == nullptr) return;
    const QString word = QStringLiteral("stee");
    for (auto _ : state) {
        state.PauseTiming();
        running->props().search_edited(QString());
        run_until([&] { return running->ui().db->generation == running->ui().grid_model->generation && running->rows_in_view_loaded(); });
        for (qsizetype letters = 1; letters < word.size(); ++letters) {
            running->props().search_edited(word.left(letters));
            next_frame(running->window());
        }
        state.ResumeTiming();
        running->props().search_edited(word);
        const auto shown = [&] {
            const ui::UiState& s = running->ui();
            return !s.incoming_result && s.db->generation == s.grid_model->generation && running->rows_in_view_loaded();
        };
        if (!run_until(shown) || !next_frame(running->window()))
            return skip(state, storage::DbError{SQLITE_ERROR, "the word never showed"});
    }
}

BENCHMARK(BM_FloorBareFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_DownToFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_SearchLetterToFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_CAPTURE(BM_SearchTextsToFrame, first_letters, std::vector<std::string>{"s", "k", "d", "m", "a", "t", "e", "r"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(16);
BENCHMARK_CAPTURE(BM_SearchTextsToFrame, letter_by_letter, std::vector<std::string>{"s", "st", "ste", "stee", "steel", ""})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(18);
BENCHMARK(BM_SearchWordTypedToFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) {
    velto::bench::choose_window_platform();
    QGuiApplication app(argc, argv);
    const int status = velto::bench::run_benchmarks(argc, argv);
    velto::bench::Running::stop();
    return status;
}
