// One whole art run on the art thread: the store information of games that have none, then the
// missing pictures of the chosen kinds, then the screenshots not downloaded yet.
#pragma once

#include "steam/art_files.hpp"
#include "steam/art_progress.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace velto::steam {

/// What a run owns from its start to its end.
struct ArtRunOrder {
    std::filesystem::path data;     ///< the data folder
    std::filesystem::path library;  ///< its library file
    std::vector<ArtKind> kinds;     ///< empty: store information only
    bool screenshots = false;
};

/// Runs the information fetch, the art run and (unless a stop was asked for) the screenshot run,
/// each even when the one before found nothing; stops at the first error with its text.
std::expected<void, std::string> run_art_downloads(const ArtRunOrder& order, ArtProgress& progress);

}  // namespace velto::steam
