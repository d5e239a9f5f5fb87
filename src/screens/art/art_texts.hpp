// The texts of the art pages and the art run: the picture-kind lines with their sizes and the time
// a download takes, the run's progress line and its closing message. Plain values in, texts out.
#pragma once

#include "steam/art_progress.hpp"
#include "ui/steam_panel.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velto::screens {

using ui::ArtCounts;
using ui::PICTURE_KINDS;

/// What one picture of each kind is assumed to take, in KB: 180, 100, 240, 60, 320.
inline constexpr std::array<std::uint64_t, PICTURE_KINDS> ART_KIND_KB{180, 100, 240, 60, 320};

/// Which kinds are ticked, in the order of the counts.
using ArtTicks = std::array<bool, PICTURE_KINDS>;

/// The lines `art_kind_rows` builds: one per kind, the summary, and the pictures of the ticked kinds.
struct ArtKindRows {
    std::array<std::string, PICTURE_KINDS> lines;
    std::string summary;
    std::uint64_t ticked_total = 0;
    bool operator==(const ArtKindRows&) const = default;
};

/// "{} KB" below 1024 KB, "{} MB" below 1,048,576 KB, else the GB with one decimal.
std::string art_size_text(std::uint64_t kilobytes);
/// "about a minute", "about {} minutes", "about 2 hours", "about 1 hour 30 minutes" …
std::string art_time_text(std::uint64_t minutes);
/// The minutes `files` pictures of `kilobytes` in all take: the slower of 3072 KB and 8 files a
/// second, rounded up.
std::uint64_t art_download_minutes(std::uint64_t kilobytes, std::uint64_t files);

/// The Downloads page's lines for known counts.
ArtKindRows art_kind_rows(const ArtCounts& counts, const ArtTicks& ticks);
/// The lines while nothing has been counted: "About {} KB a game." and the counting summary.
ArtKindRows art_kind_rows_uncounted();

/// The art run's status line from its progress record.
std::string art_progress_line(const steam::ArtProgress& progress);

/// How an art run ended: its result (an error text or none) and the import count taken with it.
struct ArtRunEnd {
    std::optional<std::string> error;
    std::optional<std::uint64_t> import_added;
};
/// The closing message, and whether the settings should move to the Downloads start button.
struct ArtClosing {
    std::string message;
    bool show_downloads = false;
    bool operator==(const ArtClosing&) const = default;
};
ArtClosing art_closing_message(const steam::ArtProgress& progress, const ArtRunEnd& end);

}  // namespace velto::screens
