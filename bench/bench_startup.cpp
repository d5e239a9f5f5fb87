// Start-up to the first drawn frame of the main window, for an empty library and for a
// 100,000-game one, beside a bare Qt Quick window that shows one text (the floor). The process's
// own start (loading libraries, the application object) is the same for all three and not counted.
#include "bench_support.hpp"

#include "app/startup.hpp"
#include "storage/library.hpp"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>

Q_IMPORT_QML_PLUGIN(VeltoPlugin)

namespace velto::bench {

namespace {

namespace fs = std::filesystem;

constexpr int FRAME_PATIENCE_MS = 20000;

// Runs the event loop until `window` has drawn a frame; false when it never does.
bool wait_for_first_frame(QQuickWindow& window) {
    QEventLoop loop;
    bool drawn = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    QTimer::singleShot(FRAME_PATIENCE_MS, &loop, &QEventLoop::quit);
    loop.exec();
    return drawn;
}

// A data folder holding a copy of the generated library with `games` games (none: a new one).
fs::path data_folder(benchmark::State& state, int games) {
    const fs::path folder = Workspace::get().file(fmt::format("startup-{}", games));
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (games > 0 && !fs::exists(folder / storage::LIBRARY_FILE_NAME)) {
        auto source = Workspace::get().library(games, storage::LIBRARY_VERSION);
        if (!source) {
            skip(state, source.error());
            return {};
        }
        fs::copy_file(*source, folder / storage::LIBRARY_FILE_NAME, ec);
    }
    // A new library is made once, before timing: the figure is a start, not a first start.
    if (auto made = storage::open_library_db(folder / storage::LIBRARY_FILE_NAME); !made) {
        skip(state, made.error());
        return {};
    }
    return folder;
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
        wait_for_first_frame(warm->window->quick_window());
        app::stop_app(*warm);
    }
    for (auto _ : state) {
        auto started = app::start_app(options);
        if (!started) return skip(state, storage::DbError{SQLITE_ERROR, started.error()});
        started->window->show();
        const bool drawn = wait_for_first_frame(started->window->quick_window());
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
        const bool drawn = wait_for_first_frame(*window);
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    return velto::bench::run_benchmarks(argc, argv);
}
