// The image-worker count and the quiet-sync decision.
#include "app/startup_rules.hpp"

#include <algorithm>
#include <cstdlib>

namespace velto::app {

unsigned image_worker_count(unsigned logical_processors) {
    if (logical_processors <= 5) return 2;
    return std::min(logical_processors / 2, 4u);
}

bool quiet_sync_due(const QuietSyncInputs& inputs) {
    if (inputs.no_sync_set || inputs.steam_profile.empty() || !inputs.art_run_idle) return false;
    std::int64_t since_last = 0;
    // The stored time can be any 64-bit value; when the difference does not fit, its sign alone
    // decides: a last sync hugely in the past is long due, one hugely in the future never is.
    if (__builtin_sub_overflow(inputs.now, inputs.steam_synced_at, &since_last)) return inputs.steam_synced_at < inputs.now;
    return since_last >= QUIET_SYNC_INTERVAL_S;
}

bool quiet_sync_switched_off() { return std::getenv("VELTO_NO_SYNC") != nullptr; }

std::int64_t unix_seconds(std::chrono::system_clock::time_point time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    return std::max<std::int64_t>(seconds, 0);
}

}  // namespace velto::app
