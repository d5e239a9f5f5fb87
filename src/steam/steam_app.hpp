// One game of a Steam account's owned games, as Steam's web service reports it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velto::steam {

struct SteamApp {
    std::uint32_t app_id = 0;
    std::string name;
    std::uint32_t play_minutes = 0;           ///< 0 when Steam reports none
    std::optional<std::int64_t> last_played;  ///< Unix time; present only when Steam reports one after 0
};

}  // namespace velto::steam
