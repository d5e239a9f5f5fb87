// A normal close leaves the run's writes in the library file itself: four games added through the
// checklist's job and a setting written by the database thread are in a copy of library.db taken
// alone after the close, and no log is left beside it. A binary of its own: a process closes once.
#include "../ui/window_fixture.hpp"

#include "app/startup.hpp"
#include "backend/db_thread.hpp"
#include "library_generator.hpp"
#include "screens/found_programs/found_programs_jobs.hpp"
#include "storage/library.hpp"
#include "storage/settings.hpp"
#include "support/temp_dir.hpp"
#include "ui/jobs.hpp"
#include "ui/ui_state.hpp"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace velto::app {
namespace {

using ui::testing::wait_until;

std::vector<std::string> titles_in(const std::filesystem::path& library) {
    std::vector<std::string> titles;
    auto conn = storage::open_library_read_only(library);
    if (!conn) return titles;
    auto stmt = conn->prepare("SELECT title FROM games");
    if (!stmt) return titles;
    while (stmt->step().value_or(false)) titles.push_back(stmt->get<std::string>(0).value_or(""));
    return titles;
}

TEST(CloseLibrary, ACopyOfTheLibraryFileAloneHoldsTheRunsChangesAndNoLogIsLeft) {
    velto::testing::TempDir dir;
    const auto library = dir.path() / storage::LIBRARY_FILE_NAME;
    ASSERT_TRUE(bench::generate_library(library, {.games = 200, .version = storage::LIBRARY_VERSION, .seed = 4}));
    auto made = start_app({.data_dir = dir.path()});
    ASSERT_TRUE(made) << made.error();
    StartedApp started = std::move(*made);
    ui::UiState& s = started.state->state;
    started.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&started.window->quick_window()));

    const std::vector<std::string> added = {"Close Test One", "Close Test Two", "Close Test Three", "Close Test Four"};
    std::vector<stores::FoundProgram> programs;
    for (const std::string& title : added) programs.push_back({title, dir / "games" / (title + ".x86_64")});
    screens::add_found_programs(s, programs);
    backend::db_queue_setting(*s.db, "volume", "75");
    const auto has_all = [&](const std::vector<std::string>& titles) {
        return std::ranges::all_of(added, [&](const std::string& t) { return std::ranges::count(titles, t) == 1; });
    };
    ASSERT_TRUE(wait_until([&] { return ui::running_jobs() == 0 && has_all(titles_in(library)); }));

    // The window closes: the event loop ends and the close runs, as it does in the program.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    close_app(started);

    std::error_code ec;
    const auto log = std::filesystem::path(library.string() + "-wal");
    EXPECT_TRUE(!std::filesystem::exists(log, ec) || std::filesystem::file_size(log, ec) == 0)
        << std::filesystem::file_size(log, ec) << " bytes left in the log";
    velto::testing::TempDir elsewhere;
    const auto copy = elsewhere.path() / storage::LIBRARY_FILE_NAME;
    ASSERT_TRUE(std::filesystem::copy_file(library, copy, ec)) << ec.message();
    EXPECT_TRUE(has_all(titles_in(copy))) << "the copy lacks the added games";
    auto conn = storage::open_library_read_only(copy);
    ASSERT_TRUE(conn) << conn.error().message;
    EXPECT_EQ(storage::get_setting(*conn, "volume").value_or(std::nullopt), std::optional<std::string>("75"));
}

}  // namespace
}  // namespace velto::app
