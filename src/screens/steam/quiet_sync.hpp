// The quiet Steam sync at start-up and the extras that follow it: the wishlist with its sale notices
// and the achievement counts. Nothing of either is shown as an error; failures are logged.
#pragma once

#include "steam/wishlist.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velto::ui {
struct UiState;
}

namespace velto::screens {

using ui::UiState;

/// Starts the quiet sync job with the stored key, the saved profile and the installed-only choice;
/// `now` (Unix seconds) becomes the last-sync time when it succeeds.
void start_quiet_steam_sync(UiState& state, std::int64_t now);

/// Starts the thread "velto-steam-extras" with copies of the profile, the library path and the
/// sale pop-up choice. A thread that cannot be started is logged and nothing else changes.
void start_steam_extras(UiState& state);

/// Starts a thread running `body`, or says why it could not.
using ExtrasThreadStarter = std::function<std::expected<void, std::string>(std::function<void()> body)>;
/// Replaces how the extras thread is started (tests); an empty starter restores the real one.
void set_extras_thread_starter(ExtrasThreadStarter starter);

/// The notice for wishlist games that just went on sale; none for none.
std::optional<std::string> sale_notice(const std::vector<steam::WishlistItem>& newly_on_sale);

/// Shows a desktop notification titled "Velto" with `text` through `notify-send` where it is on PATH,
/// and waits for it; where it is not, that is logged and nothing is shown. Never call it on the UI thread.
void show_toast(const std::string& text);

/// The extras thread's body: the wishlist (a sale notice as a notification when `sale_popups`, and in
/// the status line), then the achievements.
void steam_extras_refresh_job(const std::string& profile, const std::filesystem::path& library, bool sale_popups);

}  // namespace velto::screens
