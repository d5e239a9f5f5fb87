// What the UI thread keeps of the Play details screen's game: what its action buttons use, the
// screenshots the viewer steps through and the cover picker opened from it.
#pragma once

#include "ui/steam_panel.hpp"

#include "backend/db_thread.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velto::ui {

/// One button of the details screen's action row, in the row's fixed order.
enum class DetailsAction : std::uint8_t { Play = 0, Screenshots = 1, ShowFiles = 2, ChangeCover = 3, Uninstall = 4, Close = 5 };

/// The cover picker: the game whose cover is chosen, the Steam app the covers are looked up for, the
/// focused candidate, and the candidates of the newest search, found for that game.
struct CoverPickerState {
    std::int64_t game_id = 0;
    std::uint64_t focus = 0;
    std::uint32_t steam_app = 0;
    std::vector<CoverCandidate> candidates;
};

struct DetailsState {
    std::optional<std::filesystem::path> folder;  ///< the install folder "Show files" opens
    std::string folder_store;                     ///< the store whose copy named that folder
    std::optional<std::string> uninstall_link;    ///< Steam's uninstall link of an installed copy
    std::optional<std::uint32_t> steam_app;       ///< the game's Steam app id, for "Change cover"
    std::vector<std::filesystem::path> screenshots;  ///< full paths, in stored order
    std::vector<DetailsAction> actions;           ///< the action row, in display order
    std::uint64_t action_focus = 0;
    bool seen = false;  ///< the opened game's details have arrived at least once
    /// The opened game's details could not be read before they ever arrived: the screen no longer
    /// waits, and its row (only "Close") takes Confirm.
    bool read_failed = false;
    /// The game's row was not cached when the screen opened: the record fills its title and year.
    bool placeholder = false;
    /// The grid had no decoded cover of the game when the screen opened: the record brings one.
    bool cover_missing = false;
    std::uint64_t screenshot_index = 0;
    CoverPickerState cover_picker;
};

}  // namespace velto::ui
