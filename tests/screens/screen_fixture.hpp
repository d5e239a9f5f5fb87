// A window with the program's handlers, a UI state in the thread's slot that reaches it, and the
// sound and rumble channels' far ends, so a test can see what the dispatcher sent and which settings
// were queued for writing.
#pragma once

#include "../ui/window_fixture.hpp"

#include "library_generator.hpp"
#include "screens/handlers.hpp"
#include "sound/sound.hpp"
#include "storage/library.hpp"
#include "ui/library_results.hpp"
#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"

#include <filesystem>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velto::screens::testing {

/// Settings writes as (key, value), oldest first.
using SettingWrites = std::vector<std::pair<std::string, std::string>>;

class ScreenTest : public ui::testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ui::main_window_set_handlers(*window, callback_handlers());
        cell = std::make_shared<ui::UiStateCell>();
        ui::UiState& s = cell->state;
        s.window = window->weak();
        auto [sound_tx, sound_in] = sound::SoundChannel::open();
        s.sound_sender = std::make_unique<sound::SoundService>(std::move(sound_tx), std::thread());
        sound_rx.emplace(std::move(sound_in));
        auto [rumble_tx, rumble_in] = input::RumbleChannel::open();
        s.rumble_sender.emplace(std::move(rumble_tx));
        rumble_rx.emplace(std::move(rumble_in));
        s.grid_model = std::make_unique<ui::grid_model::GridModel>();
        ui::set_ui_state_tls(cell);
    }
    void TearDown() override {
        ui::clear_ui_state_tls();
        cell.reset();
        WindowTest::TearDown();
    }

    ui::UiState& ui_state() { return cell->state; }

    /// Generates a library of `games` in `dir` and starts a real database thread on it; each query the
    /// screens send raises its generation.
    void start_database(const std::filesystem::path& dir, int games) {
        const auto path = dir / storage::LIBRARY_FILE_NAME;
        ASSERT_TRUE(bench::generate_library(path, {.games = games, .version = storage::LIBRARY_VERSION, .seed = 3}));
        start_database_on(path);
    }
    /// Starts a real database thread on the library file at `path`; the data folder is its folder.
    void start_database_on(const std::filesystem::path& path) {
        auto write = storage::open_library_db(path);
        auto read = storage::open_library_read_only(path);
        ASSERT_TRUE(write && read);
        ui::install_ui_proxy();
        auto db = backend::start_db_thread({std::move(*read), std::move(*write), path.parent_path(), &ui::post_page_result});
        ASSERT_TRUE(db);
        ui_state().db = std::move(*db);
        ui_state().data_dir = path.parent_path();
    }
    std::uint64_t queries() const { return cell->state.db->generation; }

    /// A database handle with no thread behind it, so that what the screens send stays queued for the
    /// test to read, and `data` as the data folder.
    void hold_database_requests(const std::filesystem::path& data) {
        ui::install_ui_proxy();
        ui_state().db = std::make_unique<backend::DbHandle>();
        ui_state().data_dir = data;
    }
    /// The settings writes queued on a handle from `hold_database_requests`, and the queue emptied.
    SettingWrites queued_settings() {
        backend::DbQueue& queue = *ui_state().db->queue;
        std::lock_guard lock(queue.lock);
        SettingWrites all(queue.setting_writes.begin(), queue.setting_writes.end());
        queue.setting_writes.clear();
        return all;
    }

    /// A result of `count` games (ids 1 …) in rows of `columns`, two rows a page.
    void show_games(std::uint64_t count, std::uint64_t columns = 4) {
        ui::UiState& s = ui_state();
        auto ids = std::make_shared<std::vector<std::int64_t>>(count);
        std::iota(ids->begin(), ids->end(), 1);
        ui::grid_model::grid_model_set_ids(*s.grid_model, ids, count, s.db ? s.db->generation : 0, columns);
        s.game_count = count;
        s.columns = columns;
        s.visible_rows = 2;
        s.viewport_height = 2;  // one pixel a row without a laid-out grid
        s.content_height = static_cast<double>((count + columns - 1) / columns);
        s.result_known = true;
    }

    std::vector<sound::UiSound> sounds() {
        std::vector<sound::UiSound> played;
        while (auto command = sound_rx->try_receive())
            if (auto* effect = std::get_if<sound::PlayEffect>(&*command)) played.push_back(effect->sound);
        return played;
    }
    std::vector<input::RumbleRequest> rumbles() {
        std::vector<input::RumbleRequest> sent;
        while (auto request = rumble_rx->try_receive()) sent.push_back(*request);
        return sent;
    }

    std::shared_ptr<ui::UiStateCell> cell;
    std::optional<sound::SoundChannel::Receiver> sound_rx;
    std::optional<input::RumbleChannel::Receiver> rumble_rx;
};

}  // namespace velto::screens::testing
