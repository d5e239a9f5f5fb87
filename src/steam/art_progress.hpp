// The counters and flags of one art-thread job, shared by the info fetch, the art and screenshot
// runs and the interface's progress line, which reads them every half second.
#pragma once

#include "platform/long_threads.hpp"

#include <atomic>
#include <cstdint>

namespace velto::steam {

struct ArtProgress {
    std::atomic<std::uint64_t> total{0};             ///< pictures to fetch in this run
    std::atomic<std::uint64_t> done{0};              ///< results applied
    std::atomic<std::uint64_t> saved{0};
    std::atomic<std::uint64_t> missing{0};           ///< pictures no source has
    std::atomic<std::uint64_t> failed{0};
    std::atomic<std::uint64_t> from_steam_cache{0};
    std::atomic<std::uint64_t> from_steamgriddb{0};
    std::atomic<std::uint64_t> info_total{0};        ///< games the info fetch will read
    std::atomic<std::uint64_t> info_done{0};         ///< games the info fetch has read
    std::atomic<bool> stop{false};                   ///< the person asked the run to stop
    std::atomic<bool> finished{false};               ///< the art run's workers have all ended
    std::atomic<bool> steamgriddb_refused{false};    ///< SteamGridDB turned the key down
    /// Velto is closing: besides `stop`, requests and waits under way end at once.
    platform::StopSignal closing;
};

}  // namespace velto::steam
