// The install-state refresh's starter and continuation.
#include "screens/library/install_refresh.hpp"

#include "logging/logging.hpp"
#include "screens/details/details.hpp"
#include "screens/library/library_view.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_state.hpp"

namespace velto::screens {

void start_install_state_refresh(UiState& state) {
    // A request made during a running refresh is dropped, not queued. The flag is cleared in
    // install_states_refreshed.
    if (state.install_refresh_running) return;
    state.install_refresh_running = true;
    // The job holds its own copy of the path and never touches the state; the result reaches the
    // state through with_ui_state.
    ui::start_job([path = state.library_path()] { return steam::install_states_job(path); },
                  [](steam::InstallRefreshResult result) {
                      ui::with_ui_state([&](UiState& s) { install_states_refreshed(s, result); });
                  });
}

void install_states_refreshed(UiState& state, const steam::InstallRefreshResult& result) {
    // Cleared before anything else, so a new refresh can start whatever this result holds.
    state.install_refresh_running = false;
    steam::InstallRefreshEffects effects = steam::install_refresh_effects(result);
    // A result without folders leaves the earlier list in place.
    if (effects.folders) state.installed_folders = std::move(*effects.folders);
    spdlog::logger& log = logging::target("velto::ui");
    if (effects.info_line) log.info("{}", *effects.info_line);
    if (effects.warning_line) log.warn("{}", *effects.warning_line);
    if (effects.query_again) request_library_query(state);
    // The open details show the current state and folder.
    if (state.overlay.tag == ui::OverlayKind::Details) request_details_refill(state, state.overlay.payload);
}

}  // namespace velto::screens
