// The screenshot run: the store screenshots recorded for Steam games and not saved yet, fetched
// by six workers (the 1920 x 1080 variant first), checked from their headers, written under the
// app's art folder, and recorded one statement at a time by the run's own thread.
#pragma once

#include "steam/art_progress.hpp"
#include "steam/web.hpp"
#include "storage/db.hpp"

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace velto::steam {

/// The widest and tallest screenshot kept.
inline constexpr std::uint32_t MAX_SCREENSHOT_SIDE = 8192;

/// One screenshot to fetch.
struct PendingScreenshot {
    std::string url;
    std::int64_t game_id = 0;
    std::int64_t ordinal = 0;
    std::uint32_t appid = 0;
    friend bool operator==(const PendingScreenshot&, const PendingScreenshot&) = default;
};

/// Screenshots whose `path` is NULL, once per Steam launch target whose key is an app id, by sort
/// title, game and ordinal.
storage::Result<std::vector<PendingScreenshot>> pending_screenshots(storage::Connection& conn);

/// The addresses to try for a screenshot: "….1920x1080.jpg" first for a ".jpg" address that is not
/// one already, then the address itself.
std::vector<std::string> screenshot_addresses(const std::string& url);

struct ScreenshotQueue {
    std::mutex lock;
    std::deque<PendingScreenshot> items;
};

/// Six workers over `queue`; saved screenshots get their path, gone ones (every address 403, 404
/// or 410) lose their row. The first database error stops the run and is returned.
storage::Status run_screenshot_workers(ScreenshotQueue& queue, ArtProgress& progress, HttpGet& http,
                                       const Sleeper& sleep, const std::filesystem::path& data,
                                       storage::Connection& conn);

/// The whole run on the calling thread; fails with the database error's text.
std::expected<void, std::string> run_screenshot_download(HttpGet& http, const std::filesystem::path& data,
                                                         const std::filesystem::path& library, ArtProgress& progress,
                                                         const Sleeper& sleep = sleep_for);

}  // namespace velto::steam
