// What the Steam, Downloads and More art pages share: the state of the Steam check, import and art
// run, the counts of pictures still missing, and the cover picker's candidates.
#pragma once

#include "steam/art_progress.hpp"
#include "steam/import.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace velto::ui {

/// Nothing runs and no check result is kept.
struct SteamIdle {
    bool operator==(const SteamIdle&) const = default;
};
/// A Steam check is running.
struct SteamChecking {
    bool operator==(const SteamChecking&) const = default;
};
/// A check has finished with these games.
struct SteamChecked {
    std::vector<steam::SteamImportEntry> entries;
    bool operator==(const SteamChecked&) const = default;
};
/// The import is writing games into the library.
struct SteamImporting {
    bool operator==(const SteamImporting&) const = default;
};
/// The art run is under way; its stop flag asks it to stop.
struct ArtRunning {
    std::shared_ptr<steam::ArtProgress> progress;
    bool operator==(const ArtRunning&) const = default;
};

using SteamPanelState = std::variant<SteamIdle, SteamChecking, SteamChecked, SteamImporting, ArtRunning>;

/// The run's progress record while the art run is under way, else null.
inline steam::ArtProgress* running_art(const SteamPanelState& state) {
    const ArtRunning* running = std::get_if<ArtRunning>(&state);
    return running ? running->progress.get() : nullptr;
}

/// The five picture kinds in the order the Downloads page lists them: cover, banner, background,
/// logo, screenshots.
inline constexpr std::size_t PICTURE_KINDS = 5;
inline constexpr std::size_t SCREENSHOT_KIND = 4;

/// For each picture kind, how many pictures the library still lacks.
using ArtCounts = std::array<std::uint64_t, PICTURE_KINDS>;

/// One cover the picker offers: its preview's address and the full-size picture's address.
struct CoverCandidate {
    std::string thumb;
    std::string url;
    bool operator==(const CoverCandidate&) const = default;
};

}  // namespace velto::ui
