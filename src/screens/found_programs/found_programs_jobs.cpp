// The folder scan and the add job, with their continuations.
#include "screens/found_programs/found_programs_jobs.hpp"

#include "screens/found_programs/found_programs.hpp"
#include "screens/library/library_view.hpp"
#include "platform/process.hpp"
#include "storage/library.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_state.hpp"

#include <fmt/format.h>

#include <expected>
#include <string>
#include <utility>
#include <variant>

namespace velto::screens {

namespace {

using Scan = std::expected<std::vector<stores::FoundProgram>, std::string>;

// Runs once the scan has ended. The dereference of scan further down is valid only when the scan
// holds a list, so folder_scan_notice has to give a notice for a failed scan; the early return
// then keeps the error from being read as programs.
void folder_scanned(UiState& state, const std::filesystem::path& folder, Scan scan) {
    // Nothing found, or a folder that could not be read: the last checklist stays as it was.
    if (auto notice = stores::folder_scan_notice(folder, scan)) return ui::show_notice(state, std::move(*notice));
    // The empty notice takes the place of "Looking in …", which would otherwise stay up beside the
    // checklist.
    ui::show_notice(state, {});
    open_found_programs(state, std::move(*scan));
}

// Both add jobs end here. The count asked is how many programs were handed in, which can differ
// from the number in added, so the notice is given both.
void found_programs_added(UiState& state, const storage::Result<std::size_t>& added, std::size_t asked) {
    if (added) {
        // "PC" and "Local" may be new to the filters.
        if (state.db) backend::db_request_lists(*state.db);
        request_library_query(state);
    }
    ui::show_notice(state, stores::programs_added_notice(added, asked));
}

}  // namespace

void scan_folder(UiState& state, std::filesystem::path folder) {
    ui::show_notice(state, fmt::format("Looking in {}…", folder.string()));
    // The job works on its own copy of the folder and hands it back with the result, because the
    // continuation needs the path for its notice.
    ui::start_job([folder] {
        return std::pair(folder, stores::find_programs(folder, platform::find_on_path("wine").has_value(),
                                                       platform::program_closing().flag()));
    },
                  [](std::pair<std::filesystem::path, Scan> scanned) {
                      ui::with_ui_state([&](UiState& s) { folder_scanned(s, scanned.first, std::move(scanned.second)); });
                  });
}

void add_chosen_program(UiState& state, std::filesystem::path program) {
    ui::show_notice(state, "Adding…");
    // Refused: the reason. Otherwise what the add did.
    using Outcome = std::variant<std::string, storage::Result<std::size_t>>;
    // The library path is read before the job starts, so the job itself never touches the UI
    // state; only the continuation borrows it again.
    ui::start_job([path = state.library_path(), program = std::move(program)]() -> Outcome {
        // The check comes before the add, so a refused program never reaches the library.
        if (const auto problem = stores::program_start_problem(program, platform::find_on_path("wine").has_value()))
            return stores::program_refused_notice(program, *problem);
        return stores::add_found_programs(path, {{stores::title_from_program_path(program), program}});
    },
                  [](Outcome outcome) {
                      ui::with_ui_state([&](UiState& s) {
                          if (const auto* refused = std::get_if<std::string>(&outcome)) return ui::show_notice(s, *refused);
                          found_programs_added(s, std::get<storage::Result<std::size_t>>(outcome), 1);
                      });
                  });
}

void add_found_programs(UiState& state, std::vector<stores::FoundProgram> programs) {
    ui::show_notice(state, "Adding…");
    // Counted before the move below empties the vector.
    const std::size_t asked = programs.size();
    ui::start_job([path = state.library_path(), programs = std::move(programs)] {
        return stores::add_found_programs(path, programs);
    },
                  [asked](storage::Result<std::size_t> added) {
                      ui::with_ui_state([&](UiState& s) { found_programs_added(s, added, asked); });
                  });
}

}  // namespace velto::screens
