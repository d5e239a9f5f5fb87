// The trailers behind the Play home, on the UI side: which Steam app a game's trailer belongs to,
// the 2.5-second wait for the selection to settle, starting the trailer thread for the right game,
// and showing its frames. The shared trailer generation makes every older trailer stop and every
// frame of one vanish.
#pragma once

#include "media/trailer_thread.hpp"
#include "storage/games.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// How long the selection must rest on a game, once its details are in, before its trailer starts.
inline constexpr std::chrono::milliseconds TRAILER_DELAY{2500};

/// The Steam app id of the first store copy whose source is exactly "Steam" and whose key reads as
/// an unsigned 32-bit decimal number (an optional leading "+", then digits only).
std::optional<std::uint32_t> steam_app_id(std::span<const storage::LaunchTarget> targets);

/// When the selected game's details arrive: stops any trailer, then, in Play mode with trailers on,
/// reduce motion off, VELTO_NO_TRAILERS unset and a Steam app id, starts the trailer timer.
void schedule_trailer(UiState& state, std::int64_t game_id, std::span<const storage::LaunchTarget> targets);

/// The trailer timer's tick: starts a trailer thread for `app_id` when `game_id` is still the
/// hero's game, no overlay is open and the window is in Play mode; otherwise does nothing.
void start_trailer(UiState& state, std::int64_t game_id, std::uint32_t app_id);

/// The trailer thread's sink: posts the frame to the UI thread, or drops it when no event loop runs.
void post_trailer_frame(media::TrailerFrame&& frame);

/// Shows a frame of the current trailer; a frame of any other generation is dropped.
void trailer_frame_ready(UiState& state, media::TrailerFrame frame);

}  // namespace velto::screens
