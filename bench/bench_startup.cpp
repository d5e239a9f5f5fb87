// Start-up to the first drawn frame of the main window, for an empty library and for a
// 100,000-game one, beside a bare Qt Quick window that shows one text (the floor). The process's
// own start (loading libraries, the application object) is the same for all three and not counted.
#include "bench_support.hpp"
#include "bench_window.hpp"

#include "app/startup.hpp"
#include "storage/library.hpp"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>

Q_IMPORT_QML_PLUGIN(VeltoPlugin)

namespace velto::bench {

namespace {

namespace fs = std::filesystem;

// A data folder holding a copy of the generated library with `games` games (none: a new one). The
// library is opened once before timing: the figure is a start, not a first start.
fs::path data_folder(benchmark::State& state, int games) {
    auto folder = library_folder(fmt::format("startup-{}", games), games);
    if (!folder) {
        skip(state, folder.error());
        return {};
    }
    return *folder;
}

void BM_StartToFirstFrame(benchmark::State& state, int games) {
    const fs::path folder = data_folder(state, games);
    if (folder.empty()) return;
    app::StartOptions options;
    options.data_dir = folder;
    // One untimed start first: the first window of a process also loads the QML types, which
    // every later start reuses, and the figure should not depend on which case runs first.
    if (auto warm = app::start_app(options)) {
        warm->window->show();
        next_frame(warm->window->quick_window());
        app::stop_app(*warm);
    }
    for (auto _ : state) {
        auto started = app::start_app(options);
        if (!started) return skip(state, storage::DbError{SQLITE_ERROR, started.error()});
        started->window->show();
        const bool drawn = next_frame(started->window->quick_window());
        state.PauseTiming();
        app::stop_app(*started);
        state.ResumeTiming();
        if (!drawn) return skip(state, storage::DbError{SQLITE_ERROR, "the window never drew a frame"});
    }
}

void BM_FloorBareWindow(benchmark::State& state) {
    for (auto _ : state) {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { width: 1280; height: 800; Text { text: \"Velto\" } }", QUrl());
        std::unique_ptr<QObject> made(component.create());
        auto* window = qobject_cast<QQuickWindow*>(made.get());
        if (window == nullptr) return skip(state, storage::DbError{SQLITE_ERROR, "the bare window was not made"});
        window->show();
        const bool drawn = next_frame(*window);
        state.PauseTiming();
        made.reset();
        state.ResumeTiming();
        if (!drawn) return skip(state, storage::DbError{SQLITE_ERROR, "the bare window never drew a frame"});
    }
}

BENCHMARK(BM_FloorBareWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, empty, 0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, 100k, 100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

}  // namespace velto::bench

int main(int argc, char** argv) {
    velto::bench::choose_window_platform();
    QGuiApplication app(argc, argv);
    return velto::bench::run_benchmarks(argc, argv);
}
