// Pictures of the running program for people to look at: Velto started as a normal run would start it,
// on a generated library with a cover file for every game, its window resized and grabbed to PNG.
// Any screen's test can use it: start a session, bring the screen up through the window's properties
// or callbacks, settle, and save. And the grid's own window, for the tests of its rows and covers.
#pragma once

#include "app/startup.hpp"
#include "support/picture_dir.hpp"
#include "support/temp_dir.hpp"
#include "ui/image_queue.hpp"
#include "ui/main_window.hpp"
#include "ui/ui_state.hpp"

#include <QSize>
#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velto::testing {

struct PictureOptions {
    int games = 300;
    bool play = false;
    QSize size{1280, 720};
    /// Reduced motion shows overlays at once, so a picture never catches one mid-glide.
    bool reduced_motion = true;
    /// Also writes every background and logo the library names, for the screens that show them.
    bool art = false;
    /// Writes a cover for every thumbnail the library names. A test on a very large library may go
    /// without: writing and removing a file per game takes longer than the test itself, and each tile
    /// then shows its place-holding title.
    bool covers = true;
    /// Runs on the generated library's data folder before the covers are written and Velto starts.
    std::function<std::expected<void, std::string>(const std::filesystem::path& data_dir)> prepare{};
};

class PictureSession {
public:
    /// Generates the library, writes its covers and starts the program on it, with its window shown.
    static std::expected<std::unique_ptr<PictureSession>, std::string> start(const PictureOptions& options);
    ~PictureSession();
    PictureSession(const PictureSession&) = delete;
    PictureSession& operator=(const PictureSession&) = delete;

    ui::MainWindow& window() { return *app_.window; }
    ui::MainWindowState& state() { return app_.window->state(); }

    const std::filesystem::path& data_dir() const { return data_.path(); }

    /// Resizes the window and lets the layout and the grid follow.
    void resize(QSize size);
    /// Runs the event loop until `done` holds or `timeout` passes; whether it held. The timeout is
    /// for a run that went wrong: on a loaded machine a step may take many times its usual while.
    bool settle_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    /// Runs the event loop for a short while, for what has no condition to wait for.
    void settle(std::chrono::milliseconds for_how_long = std::chrono::milliseconds(200));
    /// Waits until the library's first query has filled the grid and the household has been read
    /// (and, in Play mode with two or more people, skips "Who's playing?").
    ::testing::AssertionResult wait_for_library();
    /// How many library queries have been asked for so far.
    static std::uint64_t queries_asked();
    /// Whether the last query's result has arrived and fills the grid.
    static bool result_shown();
    /// The grid index of the first game, at `from` or after it in the grid's order, among the games
    /// whose ids `ids_sql` selects from the library.
    std::expected<std::uint64_t, std::string> first_game_among(const std::string& ids_sql, std::uint64_t from = 0);
    /// Moves the cursor to the game at `index` of the grid, as a move of the cursor does, and has the
    /// hero read the game's details again.
    void select(std::uint64_t index);
    /// Takes the program down as it ends a run (stop_app), leaving the data folder for the test to read.
    void stop();
    /// Grabs the window to `<picture_dir>/<name>.png`; the path written, or the error.
    std::expected<std::filesystem::path, std::string> save(const std::string& name);
    /// Settles, saves, and reads the picture back: an error too when it is not `size` (in the
    /// window's device pixels).
    std::expected<std::filesystem::path, std::string> save(const std::string& name, QSize size);

private:
    PictureSession() = default;

    TempDir data_;
    app::StartedApp app_;
};

/// The main window on its own over a library, with the real database thread and image workers and
/// the grid's handlers but nothing else of the program.
struct GridWindowOptions {
    bool play = true;
    QSize size{1280, 720};
    /// Play mode's art style, for the tiles and for the thumbnails the database thread reads.
    int art = 0;
    /// Makes the covers in place of the image workers' own decoder, when set.
    ui::CoverDecoder decode = nullptr;
    /// Takes the grid's scroll, for a test that scrolls.
    void (*scrolled)(float y) = nullptr;
    /// Runs on the state before the first query, for the limits a test sets.
    std::function<void(ui::UiState&)> adjust = nullptr;
};

class GridWindow {
public:
    /// Opens the library in `data_dir`, starts the database thread and the image workers, shows the
    /// window and asks for the library's first query.
    static std::expected<std::unique_ptr<GridWindow>, std::string> start(const std::filesystem::path& data_dir,
                                                                         const GridWindowOptions& options);
    ~GridWindow();
    GridWindow(const GridWindow&) = delete;
    GridWindow& operator=(const GridWindow&) = delete;

    ui::MainWindow& window() { return *window_; }
    /// Waits until the rows in view have their games and, in Play mode, their covers.
    bool wait_until_filled(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

private:
    GridWindow() = default;

    bool play_ = true;
    std::unique_ptr<ui::MainWindow> window_;
    std::shared_ptr<ui::UiStateCell> cell_ = std::make_shared<ui::UiStateCell>();
};

/// Whether the library's result is known and every row in view has its game, and, with `covers`,
/// the cover of each game in view that has a thumbnail.
bool rows_in_view_filled(bool covers);

/// How many device pixels of `area` (in the window's coordinates) in the window's picture stand out
/// from the colour of its top left corner: the ink drawn over a plain fill.
int ink_in(const QImage& picture, const QRectF& area, qreal ratio);

}  // namespace velto::testing
