// A window with the program's handlers over the fixture library, with a real database thread, so
// the menus' jobs write a real library file and their continuations run as in the program.
#pragma once

#include "../screen_fixture.hpp"

#include "backend/db_thread.hpp"
#include "screens/dispatcher.hpp"
#include "screens/menus/menu_overlay.hpp"
#include "storage/library.hpp"
#include "support/fixture_library.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"
#include "ui/library_results.hpp"
#include "ui/ui_proxy.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTest>

#include <chrono>

namespace velto::screens::testing {

class MenuTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window->globals().set_reduced_motion(true);
        window->show();
        window->quick_window().resize(1920, 1080);
        window->quick_window().requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window->quick_window()));
        const auto path = dir.path() / storage::LIBRARY_FILE_NAME;
        auto made = velto::testing::make_fixture_library(path);
        ASSERT_TRUE(made) << made.error().message;
        start_database_on(path);
        if (HasFatalFailure()) return;
        ui::UiState& s = ui_state();
        s.data_dir = dir.path();
        s.play_mode = true;
        backend::db_request_lists(*s.db);
        ASSERT_TRUE(settle_until([&] { return !s.collections.empty(); }));
    }
    void TearDown() override {
        EXPECT_TRUE(ui::wait_for_jobs(std::chrono::seconds(10)));
        ScreenTest::TearDown();
    }

    /// Runs the event loop until `done` holds, for at most five seconds.
    bool settle_until(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 5000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    /// Lets every job end and every continuation (and the jobs they start) run.
    void finish_jobs() {
        for (int round = 0; round < 20; ++round) {
            ASSERT_TRUE(ui::wait_for_jobs(std::chrono::seconds(5)));
            for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (ui::running_jobs() == 0) return;
        }
    }

    storage::Connection library() {
        auto conn = storage::open_library_db(dir.path() / storage::LIBRARY_FILE_NAME);
        EXPECT_TRUE(conn);
        return std::move(*conn);
    }

    /// The label of row `i` as the window shows it, when it is on screen.
    std::string label(std::uint64_t i) { return texts(i).first; }
    std::string value(std::uint64_t i) { return texts(i).second; }
    std::pair<std::string, std::string> texts(std::uint64_t i) {
        const auto& menu = ui_state().menu;
        if (i >= menu.rows.size()) return {};
        const MenuItem item = menu_row_texts(menu.rows[i], ui_state());
        return {item.label.toStdString(), item.value.toStdString()};
    }
    std::vector<std::string> labels() {
        std::vector<std::string> all;
        for (std::uint64_t i = 0; i < ui_state().menu.rows.size(); ++i) all.push_back(label(i));
        return all;
    }
    /// The index of the first row whose label is `text`.
    std::uint64_t row_labelled(const std::string& text) {
        const auto all = labels();
        const auto found = std::ranges::find(all, text);
        EXPECT_NE(found, all.end()) << text;
        return static_cast<std::uint64_t>(found - all.begin());
    }
    void choose(const std::string& text, bool forward = true) {
        ui::UiState& s = ui_state();
        s.menu.selected = row_labelled(text);
        dispatch_input_action(s, forward ? input::Action::Confirm : input::Action::Left);
    }
    /// Opens the game menu of a game shown in the grid, as the Quick action does.
    void open_game_menu(std::int64_t game_id) {
        ui::UiState& s = ui_state();
        auto ids = std::make_shared<std::vector<std::int64_t>>(std::vector<std::int64_t>{game_id});
        ui::grid_model::grid_model_set_ids(*s.grid_model, ids, 1, s.grid_model->generation, 4);
        s.game_count = 1;
        s.selection = 0;
        dispatch_input_action(s, input::Action::Quick);
        ASSERT_TRUE(settle_until([&] { return s.overlay.tag == ui::OverlayKind::Menu && s.menu.game; }));
    }

    velto::testing::TempDir dir;
};

}  // namespace velto::screens::testing
