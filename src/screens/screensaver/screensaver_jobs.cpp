// The screensaver's jobs and their continuations.
#include "screens/screensaver/screensaver_jobs.hpp"

#include "logging/logging.hpp"
#include "screens/screensaver/screensaver.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_state.hpp"

namespace velto::screens {

namespace {

// Two jobs feed the slideshow: one reads a shuffled list of paths from the library, the other
// decodes a single picture. Each works on values copied or moved into it and reaches the UI state
// only in its continuation, through with_ui_state. In the query the shuffle comes before the
// limit, so the rows are a random pick from both tables together. The 60 is written out here and
// must change together with SCREENSAVER_PICTURE_LIMIT.
constexpr const char* PICTURES_SQL =
    "SELECT path FROM (\n"
    "             SELECT path FROM media_assets WHERE kind = 'background' AND path IS NOT NULL\n"
    "             UNION ALL\n"
    "             SELECT path FROM screenshots WHERE path IS NOT NULL\n"
    "         ) ORDER BY random() LIMIT 60";

}  // namespace

storage::Result<std::vector<std::string>> collect_picture_paths(storage::Connection& conn) {
    auto stmt = conn.prepare(PICTURES_SQL);
    if (!stmt) return std::unexpected(stmt.error());
    std::vector<std::string> paths;
    for (;;) {
        auto row = stmt->step();
        if (!row) return std::unexpected(row.error());
        // A false step means the rows have run out; a library without pictures therefore gives an
        // empty list, not an error.
        if (!*row) return paths;
        auto path = stmt->get<std::string>(0);
        if (!path) return std::unexpected(path.error());
        paths.push_back(std::move(*path));
    }
}

std::vector<std::filesystem::path> screensaver_pictures_job(const std::filesystem::path& library,
                                                            const std::filesystem::path& data_dir) {
    // Opening and querying share one result, so a single check below handles both failures. The
    // connection lives only inside the lambda and is gone before the paths are joined.
    auto paths = [&]() -> storage::Result<std::vector<std::string>> {
        auto conn = storage::open_library_read_only(library);
        if (!conn) return std::unexpected(conn.error());
        return collect_picture_paths(*conn);
    }();
    if (!paths) {
        logging::target("velto::ui::console").warn("screensaver couldn't list pictures: {}", paths.error().message);
        // The empty list makes screensaver_start end the attempt, just as for a library without
        // pictures.
        return {};
    }
    std::vector<std::filesystem::path> pictures;
    pictures.reserve(paths->size());
    // A stored "art/a.jpg" under "/data" becomes "/data/art/a.jpg"; an absolute stored path would
    // replace data_dir altogether.
    for (const std::string& path : *paths) pictures.push_back(data_dir / path);
    return pictures;
}

void start_screensaver_pictures_job(UiState& state) {
    ui::start_job(
        [library = state.library_path(), data_dir = state.data_dir] {
            return screensaver_pictures_job(library, data_dir);
        },
        [](std::vector<std::filesystem::path> pictures) {
            ui::with_ui_state([&](UiState& borrowed) { screensaver_start(borrowed, std::move(pictures)); });
        });
}

void start_screensaver_picture_job(std::filesystem::path picture) {
    ui::start_job(
        [picture = std::move(picture)]() -> std::optional<media::RgbPixelBuffer> {
            auto decoded = media::decode_image_file_rgb(picture);
            // A failed decode becomes an empty optional without a log line, and the continuation
            // then leaves the image alone.
            if (!decoded) return std::nullopt;
            return std::move(*decoded);
        },
        [](std::optional<media::RgbPixelBuffer> decoded) {
            ui::with_ui_state([&](UiState& state) { screensaver_picture_ready(state, std::move(decoded)); });
        });
}

void screensaver_picture_ready(UiState& state, std::optional<media::RgbPixelBuffer> picture) {
    // Checked again because an input may have ended the screensaver during the decode.
    if (!picture || !state.screensaver_active) return;
    if (ui::MainWindow* window = state.window.upgrade()) window->state().set_screensaver_image(picture->to_image());
}

}  // namespace velto::screens
