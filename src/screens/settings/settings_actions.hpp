// What the settings rows do (`activate_settings_row`, declared with the screen entries) and the
// steps they share with the rest of the program: the sound settings, the Library page's note, and
// taking back a setting the database could not keep.
#pragma once

#include "backend/db_thread.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// Hands the sound settings to the sound thread and shows them on the Sound page.
void apply_sound_settings(UiState& state);

/// Rewords the Library page's note from the non-games known to be showing.
void refresh_hide_non_games_label(UiState& state);

/// Counts the soundtracks, tools and demos in a job; the note follows when the count arrives.
void start_non_games_count(UiState& state);

/// A setting the database thread could not write: the live settings take back the stored value (when
/// it could be read), the screens follow it, and the status line says what failed.
void setting_write_failed(UiState& state, const backend::db_result::SettingWriteFailed& failed);

/// Asks for a file or a folder with a title; nothing on cancel.
using SettingsPicker = std::function<std::optional<std::filesystem::path>(std::string_view title)>;
struct SettingsPickers {
    SettingsPicker file;
    SettingsPicker folder;
};
/// Replaces the desktop's pickers (tests stand in for the person); empty members restore them.
void set_settings_pickers(SettingsPickers pickers);

}  // namespace velto::screens
