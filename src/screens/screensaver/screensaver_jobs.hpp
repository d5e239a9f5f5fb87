// The screensaver's two jobs: choosing up to 60 random pictures from the library, and decoding one
// picture, each on its own thread with its result posted back to the UI thread.
#pragma once

#include "media/image_decode.hpp"
#include "storage/db.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// The most pictures one slideshow shows.
inline constexpr std::size_t SCREENSAVER_PICTURE_LIMIT = 60;

/// Every downloaded background and screenshot of the library (all profiles' games, hidden ones too),
/// shuffled by the database, at most SCREENSAVER_PICTURE_LIMIT; the stored relative paths. The first
/// row that cannot be read ends the query with its error.
storage::Result<std::vector<std::string>> collect_picture_paths(storage::Connection& conn);

/// The pictures job's body: the chosen pictures joined onto `data_dir`, or (logged) none when the
/// library cannot be read.
std::vector<std::filesystem::path> screensaver_pictures_job(const std::filesystem::path& library,
                                                            const std::filesystem::path& data_dir);

/// Starts the pictures job for the state's library; its answer goes to screensaver_start.
void start_screensaver_pictures_job(UiState& state);

/// Starts decoding `picture`; it is shown only while the screensaver is still on when it arrives.
void start_screensaver_picture_job(std::filesystem::path picture);

/// The picture job's continuation: shows a decoded picture while the screensaver is still on;
/// otherwise, and when decoding failed, the picture on screen stays.
void screensaver_picture_ready(UiState& state, std::optional<media::RgbPixelBuffer> picture);

}  // namespace velto::screens
