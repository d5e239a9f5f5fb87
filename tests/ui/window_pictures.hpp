// Pictures of the running program for people to look at: Velto started as a normal run would start it,
// on a generated library with a cover file for every game, its window resized and grabbed to PNG.
// Any screen's test can use it: start a session, bring the screen up through the window's properties
// or callbacks, settle, and save.
#pragma once

#include "app/startup.hpp"
#include "support/temp_dir.hpp"

#include <QSize>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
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
    /// Runs on the generated library's data folder before the covers are written and Velto starts.
    std::function<std::expected<void, std::string>(const std::filesystem::path& data_dir)> prepare;
};

/// The folder the pictures go to: $VELTO_PICTURE_DIR, else "pictures" in the working directory.
std::filesystem::path picture_dir();

class PictureSession {
public:
    /// Generates the library, writes its covers and starts the program on it, with its window shown.
    static std::expected<std::unique_ptr<PictureSession>, std::string> start(const PictureOptions& options);
    ~PictureSession();
    PictureSession(const PictureSession&) = delete;
    PictureSession& operator=(const PictureSession&) = delete;

    ui::MainWindow& window() { return *app_.window; }
    ui::MainWindowState& state() { return app_.window->state(); }

    /// Resizes the window and lets the layout and the grid follow.
    void resize(QSize size);
    /// Runs the event loop until `done` holds or `timeout` passes; whether it held.
    bool settle_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Runs the event loop for a short while, for what has no condition to wait for.
    void settle(std::chrono::milliseconds for_how_long = std::chrono::milliseconds(200));
    /// Waits until the library's first query has filled the grid.
    bool wait_for_library();
    /// Grabs the window to `<picture_dir>/<name>.png`; the path written, or the error.
    std::expected<std::filesystem::path, std::string> save(const std::string& name);

private:
    PictureSession() = default;

    TempDir data_;
    app::StartedApp app_;
};

}  // namespace velto::testing
