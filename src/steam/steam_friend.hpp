// One friend of a Steam friends list, as the Friends panel shows and orders it.
#pragma once

#include <string>

namespace velto::steam {

struct SteamFriend {
    std::string name;
    std::string status;    ///< "Playing …", "Online", "Away" or "Offline"
    bool playing = false;  ///< in a game now
    bool online = false;   ///< in any state but offline
    bool operator==(const SteamFriend&) const = default;
};

}  // namespace velto::steam
