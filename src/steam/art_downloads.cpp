// The art thread's run.
#include "steam/art_downloads.hpp"

#include "net/http_client.hpp"
#include "steam/art_run.hpp"
#include "steam/info_fetch.hpp"
#include "steam/shots.hpp"
#include "storage/library.hpp"

namespace velto::steam {

std::expected<void, std::string> run_art_downloads(const ArtRunOrder& order, ArtProgress& progress) {
    // Closing Velto ends requests and waits under way, not only the taking of new work.
    auto http = net::build_http_client(&progress.closing.flag());
    if (!http) return std::unexpected(http.error());
    const Sleeper sleep = [&progress](std::chrono::milliseconds duration) { progress.closing.sleep_for(duration); };
    if (auto info = run_info_fetch(**http, order.library, progress, sleep); !info) return info;
    std::vector<ArtJob> missing;
    {
        auto conn = storage::open_library_read_only(order.library);
        if (!conn) return std::unexpected(conn.error().message);
        auto jobs = games_missing_art(*conn, order.kinds);
        if (!jobs) return std::unexpected(jobs.error().message);
        missing = std::move(*jobs);
    }
    const LocalArtSources sources = local_art_sources();
    if (auto art = run_art_download(**http, order.data, order.library, std::move(missing), progress, sources, sleep);
        !art)
        return art;
    if (!order.screenshots || progress.stop.load()) return {};
    return run_screenshot_download(**http, order.data, order.library, progress, sleep);
}

}  // namespace velto::steam
