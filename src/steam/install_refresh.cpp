// The install-state refresh job.
#include "steam/install_refresh.hpp"

#include "platform/steam_install.hpp"
#include "steam/import.hpp"
#include "storage/library.hpp"

namespace velto::steam {

// Scans the Steam libraries, writes the install states to the library database and turns the
// outcome into message lines, install folders and a flag to query again. refresh_install_states
// keeps the scan apart from the outcome, so the folders are still delivered when the database
// cannot be opened or written. Without a Steam root both stay empty, which install_refresh_effects
// takes as nothing to report.
InstallRefreshResult refresh_install_states(const std::filesystem::path& library_path,
                                            const std::optional<std::filesystem::path>& steam_root) {
    if (!steam_root) return {};
    InstallRefreshResult result;
    result.scan = scan_steam_libraries(*steam_root);
    auto conn = storage::open_library_db(library_path);
    if (!conn) {
        result.outcome = std::unexpected(conn.error());
        return result;
    }
    result.outcome = refresh_steam_install_state(*conn, *result.scan);
    return result;
}

InstallRefreshResult install_states_job(const std::filesystem::path& library_path) {
    return refresh_install_states(library_path, platform::find_steam_root());
}

std::map<std::uint32_t, std::filesystem::path> install_folders_of(const SteamLibraryScan& scan) {
    std::map<std::uint32_t, std::filesystem::path> folders;
    for (const ScannedSteamApp& app : scan.apps) {
        // When an app id turns up twice, emplace keeps the first folder; apps without a folder are
        // left out.
        if (app.folder) folders.emplace(app.app_id, *app.folder);
    }
    return folders;
}

InstallRefreshEffects install_refresh_effects(const InstallRefreshResult& result) {
    InstallRefreshEffects effects;
    // The scan's own problem lines are neither shown nor logged here.
    if (result.scan) effects.folders = install_folders_of(*result.scan);
    if (!result.outcome) return effects;
    if (!*result.outcome) {
        effects.warning_line = "could not update install states: " + result.outcome->error().message;
    } else if (**result.outcome > 0) {
        // Reached only with a count above 0, so a refresh that changed nothing gives no line and
        // asks for no new query.
        effects.info_line = std::to_string(**result.outcome) + " games changed install state";
        effects.query_again = true;
    }
    return effects;
}

}  // namespace velto::steam
