// Covers that the grid's cache let go leave memory although the window showed them: the tiles' script
// values hold the covers until the script engine collects them, and the grid has it collect once
// enough covers have gone. The real window, database thread and image workers; the covers come from a
// decoder of the test's own that keeps a weak reference to every picture it made.
#include "library_generator.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "ui/library_results.hpp"
#include "ui/visible_range.hpp"
#include "window_pictures.hpp"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace velto::ui {
namespace {

using namespace grid_model;

constexpr std::uint32_t COVER_WIDTH = 40;
constexpr std::uint32_t COVER_HEIGHT = 60;
constexpr std::uint64_t COVER_BYTES = std::uint64_t{COVER_WIDTH} * COVER_HEIGHT * 3;

/// Every picture the decoder made, by thumbnail path.
struct Made {
    std::mutex lock;
    std::multimap<std::string, std::weak_ptr<const media::PixelBytes>> pictures;
};

/// The grid's scroll, as the program's handler takes it.
void grid_scrolled(float y) {
    with_ui_state([y](UiState& state) {
        state.scroll_forward = y >= state.scroll_y;
        state.scroll_y = state.scroll_target = std::max(0.0, static_cast<double>(y));
        update_visible_range(state, false);
    });
}

class CoverReleaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bench::generate_library(dir.path() / storage::LIBRARY_FILE_NAME,
                                            {.games = 800, .version = storage::LIBRARY_VERSION, .seed = 4}));
    }

    /// The window in Play mode over the library, the covers made by the decoder; with `collect_after`
    /// the bytes of evicted covers that make the script engine collect.
    void start(std::uint64_t collect_after) {
        const CoverDecoder decode = [made = made](const std::filesystem::path& path)
            -> std::expected<media::RgbPixelBuffer, std::string> {
            media::RgbPixelBuffer picture{COVER_WIDTH, COVER_HEIGHT, std::make_shared<const media::PixelBytes>(COVER_BYTES, 90)};
            std::lock_guard hold(made->lock);
            made->pictures.emplace(path.string(), picture.pixels);
            return picture;
        };
        auto started = testing::GridWindow::start(
            dir.path(), {.play = true,
                         .size = {1280, 720},
                         .decode = decode,
                         .scrolled = &grid_scrolled,
                         .adjust = [collect_after](UiState& state) {
                             // A cache of a few views' covers, so that scrolling on evicts the covers of rows left behind.
                             state.grid_model->cover_budget = 16 * COVER_BYTES;
                             state.collect_after_evicted_bytes = collect_after;
                         }});
        ASSERT_TRUE(started) << started.error();
        grid = std::move(*started);
    }

    void TearDown() override { grid.reset(); }

    /// Scrolls down a row at a time, `views` times, each shown with its covers. A row is a view high
    /// but for its bottom margin, which the grid gives up before its tiles shrink.
    void scroll(int views) {
        QQuickItem* list = grid->window().find_item("gameGridList");
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(grid->wait_until_filled());
        const double row = grid->window().state().grid_row_height();
        for (int v = 0; v < views; ++v) {
            list->setProperty("contentY", list->property("contentY").toDouble() + row);
            ASSERT_TRUE(grid->wait_until_filled()) << "view " << v;
            QTest::qWait(20);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    /// The pictures that are still in memory though the cache no longer holds their game's cover.
    int evicted_but_alive() {
        int alive = 0;
        with_ui_state([&](UiState& s) {
            std::lock_guard hold(made->lock);
            for (const auto& [path, picture] : made->pictures) {
                const auto held = picture.lock();
                if (!held) continue;
                bool cached = false;
                for (const auto& [id, entry] : s.grid_model->covers)
                    cached = cached || (entry.image && entry.image->constBits() == held->data());
                if (!cached) ++alive;
            }
        });
        return alive;
    }

    /// How many pictures the decoder made and how many the cache evicted.
    std::size_t made_count() {
        std::lock_guard hold(made->lock);
        return made->pictures.size();
    }

    testing::TempDir dir;
    std::shared_ptr<Made> made = std::make_shared<Made>();
    std::unique_ptr<testing::GridWindow> grid;
};

TEST_F(CoverReleaseTest, CoversTheCacheEvictedLeaveMemoryOnceEnoughHaveGone) {
    // Collecting after every cover that goes: the covers of the rows scrolled past are freed.
    start(1);
    scroll(20);
    ASSERT_GT(made_count(), 32u) << "the scroll made enough covers to evict some";
    // The last evictions may have come while their tiles' items still existed: once more, now they
    // are gone. A few covers of the last rows scrolled past may still be held; without collecting,
    // most of the covers evicted in the whole scroll are (about 90 here).
    with_ui_state([](UiState& s) { release_evicted_covers(s, s.collect_after_evicted_bytes); });
    QCoreApplication::processEvents();
    EXPECT_LT(evicted_but_alive(), 16) << "more evicted covers in memory than the cache holds";
}

}  // namespace
}  // namespace velto::ui
