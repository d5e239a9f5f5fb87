// Two rules of start-up that depend only on plain values: how many image workers decode covers, and
// whether a quiet Steam library sync is due.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace velto::app {

/// The number of image workers for `logical_processors` (0 when unknown): 2 up to 5 processors, then
/// half of them, at most 4. Decoding is bounded by the disk as much as by the processors, and the
/// UI thread and the database thread need cores of their own, so more workers would not help.
unsigned image_worker_count(unsigned logical_processors);

/// Least time between two quiet Steam syncs, in seconds (six hours).
inline constexpr std::int64_t QUIET_SYNC_INTERVAL_S = 21'600;

/// What the quiet-sync decision looks at.
struct QuietSyncInputs {
    bool no_sync_set = false;        ///< VELTO_NO_SYNC is set, to any value (an empty one too)
    std::string_view steam_profile;  ///< the `steam_profile` setting
    std::int64_t steam_synced_at = 0;
    std::int64_t now = 0;            ///< Unix seconds
    bool art_run_idle = true;        ///< no art run has been started in this run
};

/// Whether start-up begins a quiet Steam sync: it is not switched off, a Steam profile is set, at
/// least six hours have passed since the last sync (a last sync in the future never syncs), and no
/// art run has started. The time since the last sync is worked out exactly for every stored value:
/// a last-sync time so far in the past that the difference exceeds 64 bits makes a sync due.
bool quiet_sync_due(const QuietSyncInputs& inputs);

/// Whether the environment switches the quiet sync off: VELTO_NO_SYNC set, whatever its value.
bool quiet_sync_switched_off();

/// `time` in whole seconds since 1970-01-01 UTC; 0 for a time before then.
std::int64_t unix_seconds(std::chrono::system_clock::time_point time);

}  // namespace velto::app
