// One whole art run on the art thread: the store information of games that have none, then the
// missing pictures of the chosen kinds, then the screenshots not downloaded yet.
#pragma once

#include "steam/art_files.hpp"
#include "steam/art_progress.hpp"
#include "storage/db.hpp"

#include <expected>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velto::steam {

/// What the library held before a manual import wrote, with the games the import made: the
/// information run after the import leaves these without pictures (they wait for the person to ask),
/// and nothing else.
struct ImportedGames {
    bool pending_before = false;      ///< "steam_art_pending" was "true" before the import wrote
    std::vector<std::int64_t> games;  ///< the Steam games before it, and those it made
};

/// Reads what `ImportedGames` holds before an import writes, in one read.
storage::Result<ImportedGames> steam_games_before_import(storage::Connection& conn);

/// What a run owns from its start to its end.
struct ArtRunOrder {
    std::filesystem::path data;     ///< the data folder
    std::filesystem::path library;  ///< its library file
    std::vector<ArtKind> kinds;     ///< empty: store information only
    bool screenshots = false;
    std::optional<ImportedGames> after_import{};  ///< the information run that follows an import
};

/// How a run that met no error ended, and what became of "steam_art_pending".
enum class ArtRunEnding {
    Finished,     ///< every Steam game there is was taken up: set to "false"
    Stopped,      ///< a stop was asked for: still "true"
    GamesAdded,   ///< Steam games came in that the run never looked at: still "true", for a run of their own
    PendingKept,  ///< after an import, a run with pictures was owed from before it: still "true"
};

/// Sets "steam_art_pending" to "true" in the library, then runs the information fetch, the art run
/// and (unless a stop was asked for) the screenshot run, each even when the one before found
/// nothing; stops at the first error with its text. A run that was not stopped looks again at the
/// end: only when no Steam game came in since it began does it set the flag to "false", in the
/// same transaction as the look, so a sync's games are either seen or mark the flag after it. The
/// run after an import counts from before the import instead: a game that the import did not make
/// (a sync's) keeps the flag, and so does a flag that was set before the import.
std::expected<ArtRunEnding, std::string> run_art_downloads(const ArtRunOrder& order, ArtProgress& progress);

}  // namespace velto::steam
