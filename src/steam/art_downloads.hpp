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

/// How a run that met no error ended, and what became of "steam_art_pending".
enum class ArtRunEnding {
    Finished,    ///< every Steam game there is was taken up: set to "false"
    Stopped,     ///< a stop was asked for: still "true"
    GamesAdded,  ///< Steam games came in that the run never looked at: still "true", for a run of their own
};

/// Sets "steam_art_pending" to "true" in the library, then runs the information fetch, the art run
/// and (unless a stop was asked for) the screenshot run, each even when the one before found
/// nothing; stops at the first error with its text. A run that was not stopped looks again at the
/// end: only when no Steam game came in since it began does it set the flag to "false", in the
/// same transaction as the look, so a sync's games are either seen or mark the flag after it.
std::expected<ArtRunEnding, std::string> run_art_downloads(const ArtRunOrder& order, ArtProgress& progress);

}  // namespace velto::steam
