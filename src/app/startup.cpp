// The start-up sequence: data folder, library, settings, then the parts of the program that exist.
#include "app/startup.hpp"

#include "logging/logging.hpp"
#include "storage/library.hpp"
#include "storage/settings.hpp"

#include <system_error>

namespace velto::app {

namespace {

struct Library {
    storage::AppSettings settings;
};

// Makes the data folder, opens (and if need be migrates) the library and reads the settings; the
// connection is closed again before the window exists.
std::expected<Library, std::string> open_library(const StartOptions& options) {
    std::error_code ec;
    std::filesystem::create_directories(options.data_dir, ec);
    if (ec) return std::unexpected("cannot create " + options.data_dir.string() + ": " + ec.message());

    auto conn = storage::open_library_db(options.data_dir / storage::LIBRARY_FILE_NAME);
    if (!conn) return std::unexpected("cannot open library: " + conn.error().message);
    auto settings = storage::load_settings(*conn);
    if (!settings) return std::unexpected("cannot read settings: " + settings.error().message);
    return Library{std::move(*settings)};
}

}  // namespace

std::expected<void, std::string> run_app(StartOptions options) {
    auto library = open_library(options);
    if (!library) return std::unexpected(library.error());
    logging::target("velto::app").info("library ready in {}", options.data_dir.string());
    // The window and everything that hangs off it are not part of this build yet; say so rather
    // than pretend that a window ran.
    return std::unexpected(std::string("the main window is not part of this build yet"));
}

}  // namespace velto::app
