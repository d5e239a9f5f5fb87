// The game grid model, its tiles and its page jobs, and the visible range's requests, on plain
// values: every model test runs under the toolkit's model tester.
#include "ui/game_tile.hpp"
#include "ui/grid_model.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <numeric>

namespace velto::ui {
namespace {

using namespace grid_model;

IdList make_ids(std::size_t n, std::int64_t first = 1000) {
    auto ids = std::make_shared<std::vector<std::int64_t>>(n);
    std::iota(ids->begin(), ids->end(), first);
    return ids;
}

std::vector<GameRow> page_rows(const GridModel& model, std::uint64_t page, bool thumbs = true) {
    std::vector<GameRow> rows;
    for (std::uint64_t i = page * PAGE; i < std::min(model.count, page * PAGE + PAGE); ++i) {
        GameRow row;
        row.id = (*model.ids)[i];
        row.title = "Game " + std::to_string(row.id);
        row.platform = "PC";
        if (thumbs) row.thumb = "thumbs/" + std::to_string(row.id) + ".jpg";
        rows.push_back(row);
    }
    return rows;
}

QImage solid(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

class GridModelTest : public ::testing::Test {
protected:
    GridModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(GridModelTest, RowsTilesAndPages) {
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(grid_model_row_data(model, 0));
    grid_model_set_ids(model, make_ids(130), 130, 1, 0);
    EXPECT_EQ(model.columns, 1u);
    grid_model_set_ids(model, make_ids(130), 130, 1, 7);
    EXPECT_EQ(model.rowCount(), 19);
    const auto last = grid_model_row_data(model, 18);
    ASSERT_TRUE(last);
    ASSERT_EQ(last->rows().size(), 4);
    EXPECT_EQ(last->rows()[0].index, 126);
    EXPECT_FALSE(last->rows()[0].loaded);
    EXPECT_FALSE(grid_model_row_data(model, 19));
    EXPECT_EQ(model.data(model.index(18), GridModel::RowModelRole).value<QObject*>(), last.get());

    const auto jobs = build_page_jobs({0, 1, 2}, *model.ids);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].ids.size(), 64u);
    EXPECT_EQ(jobs[1].ids.front(), 1064);
    EXPECT_EQ(jobs[2].ids, (std::vector<std::int64_t>{1128, 1129}));
    EXPECT_TRUE(build_page_jobs({}, *model.ids).empty());
    EXPECT_TRUE(build_page_jobs({2}, std::vector<std::int64_t>(128)).front().ids.empty());

    // A page that lands rewrites only its own tiles of the cached rows, one row signal each.
    QSignalSpy changed(last.get(), &QAbstractItemModel::dataChanged);
    grid_model_apply_page(model, 2, page_rows(model, 2), {0, 3});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(last->rows()[2].loaded);
    EXPECT_FALSE(last->rows()[0].loaded);
    EXPECT_EQ(last->rows()[3].title, QStringLiteral("Game 1129"));
    EXPECT_FALSE(grid_model_cached_row(model, 130));
    EXPECT_EQ(collect_grid_row_tiles(model, 128, 130).size(), 2);
    EXPECT_TRUE(collect_grid_row_tiles(model, 5, 5).isEmpty());
}

TEST_F(GridModelTest, CoverBudgetEvictsTheOldestAndRewritesTheirTiles) {
    grid_model_set_ids(model, make_ids(10), 10, 1, 5);
    grid_model_apply_page(model, 0, page_rows(model, 0), {0, 1});
    const auto row = grid_model_row_data(model, 0);
    const std::uint64_t quarter = COVER_BUDGET / 4;
    for (std::int64_t id = 1000; id < 1004; ++id) grid_model_apply_cover(model, id, solid(2, 2, Qt::white), quarter);
    EXPECT_EQ(model.cover_bytes, COVER_BUDGET);
    EXPECT_TRUE(row->rows()[0].has_cover);
    grid_model_touch_cover(model, 1000);  // on screen again: now the newest of the first four
    grid_model_apply_cover(model, 1004, solid(2, 2, Qt::black), 1);
    EXPECT_FALSE(model.covers.contains(1001));
    EXPECT_TRUE(model.covers.contains(1000));
    EXPECT_FALSE(row->rows()[1].has_cover);
    EXPECT_TRUE(row->rows()[4].has_cover);
    EXPECT_EQ(model.cover_bytes, 3 * quarter + 1);
    grid_model_apply_cover(model, 1002, std::nullopt, FAILED_COVER_BYTES);  // replaced: old bytes come off
    EXPECT_EQ(model.cover_bytes, 2 * quarter + 1 + FAILED_COVER_BYTES);
    EXPECT_FALSE(row->rows()[2].has_cover);
    EXPECT_EQ(row->rows()[2].background, QColor::fromRgba(TILE_BACKGROUND));

    // A picture drawn for the tiles goes to the game's tiles; the cache keeps and counts the other.
    QImage drawn(2, 2, QImage::Format_RGB32);
    drawn.fill(Qt::red);
    grid_model_apply_cover(model, 1003, solid(2, 2, Qt::white), quarter, drawn);
    EXPECT_EQ(row->rows()[3].cover, drawn);
    EXPECT_EQ(model.covers.at(1003).image->format(), QImage::Format_RGB888);
    EXPECT_EQ(model.cover_bytes, 2 * quarter + 1 + FAILED_COVER_BYTES);
    // A cover the budget cannot keep is not shown, drawn or not.
    grid_model_apply_cover(model, 1002, solid(2, 2, Qt::white), COVER_BUDGET + 1, drawn);
    EXPECT_FALSE(model.covers.contains(1002));
    EXPECT_TRUE(row->rows()[2].cover.isNull());

    const std::uint64_t generation = model.cover_generation;
    grid_model_reset(model, true);
    EXPECT_TRUE(model.covers.empty());
    EXPECT_EQ(model.cover_generation, generation + 1);
}

TEST_F(GridModelTest, WritesFromTheViewsAreRefused) {
    grid_model_set_ids(model, make_ids(10), 10, 1, 5);
    EXPECT_FALSE(model.setData(model.index(0), 1, GridModel::RowModelRole));
    EXPECT_FALSE(model.insertRows(0, 1));
    EXPECT_FALSE(model.removeRows(0, 1));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.flags(model.index(0)).testFlag(Qt::ItemIsEditable));
}

TEST(GameTileTest, TextsAndColours) {
    GameRow row;
    row.title = "Lantern";
    row.platform = "PC";
    row.release_year = 2007;
    row.installed = true;
    const GameTile tile = build_game_tile(3, row, std::nullopt);
    EXPECT_EQ(tile.accessible_label, QStringLiteral("Lantern, PC \u00b7 2007, installed"));
    EXPECT_EQ(tile.background, QColor::fromRgba(TILE_BACKGROUND));
    EXPECT_TRUE(tile.loaded);
    EXPECT_TRUE(tile.play_time.isEmpty() && tile.last_played.isEmpty());
    row.release_year.reset();
    EXPECT_EQ(build_game_tile(0, row, std::nullopt).subtitle, QStringLiteral("PC \u00b7 Unknown year"));

    struct Case {
        QImage cover;
        QRgb background;
        QRgb text;
    };
    const Case cases[] = {
        {solid(10, 10, Qt::white), 0xffcccccc, TILE_DARK_TEXT},
        {solid(10, 10, Qt::black), 0xff000000, TILE_LIGHT_TEXT},
        {solid(10, 10, QColor(175, 175, 175)), 0xff8c8c8c, TILE_LIGHT_TEXT},  // luma exactly 140
        {QImage(0, 0, QImage::Format_RGB888), TILE_BACKGROUND, TILE_TEXT},   // the empty image is no RGB cover
    };
    for (const Case& c : cases) {
        const GameTile coloured = build_game_tile(0, row, c.cover);
        EXPECT_EQ(coloured.background.rgba(), c.background);
        EXPECT_EQ(coloured.text_color.rgba(), c.text);
    }
    const std::vector<std::optional<media::RgbPixelBuffer>> thumbs{
        media::RgbPixelBuffer{1, 1, std::make_shared<const media::PixelBytes>(3, 255)}, std::nullopt};
    const auto recent = build_recent_tiles({row, row, row}, thumbs);
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent[0].background.rgba(), 0xffccccccu);
    EXPECT_EQ(recent[1].index, 1);
    EXPECT_FALSE(recent[1].has_cover);

    const GameTile placeholder = build_game_tile(9, std::nullopt, solid(2, 2, Qt::red));
    EXPECT_EQ(placeholder.background.rgba(), 0u);
    EXPECT_FALSE(placeholder.loaded || placeholder.has_cover);
    EXPECT_EQ(placeholder.index, 9);
}

/// A state with a grid of `count` games and request queues that nothing serves, so the requests of
/// one update can be read back.
struct RangeFixture {
    std::shared_ptr<UiStateCell> cell = std::make_shared<UiStateCell>();
    UiState& state = cell->state;
    GridModel* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;

    RangeFixture(std::size_t count, std::uint64_t columns) {
        state.grid_model = std::make_unique<GridModel>();
        model = state.grid_model.get();
        tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        state.db = std::make_unique<backend::DbHandle>();
        state.image_workers = std::make_unique<ImageWorkers>(std::make_shared<ImageQueue>());
        state.columns = columns;
        state.game_count = count;
        state.play_mode = true;
        grid_model_set_ids(*model, make_ids(count), count, 1, columns);
    }

    void scroll(double top_row, double rows, bool forward) {
        state.scroll_y = top_row;  // no window: one pixel a row
        state.viewport_height = rows;
        state.scroll_forward = forward;
        update_visible_range(state, true);
    }
    std::vector<std::uint64_t> pages() const {
        std::vector<std::uint64_t> out;
        for (const auto& job : state.db->queue->page_jobs) out.push_back(job.page);
        return out;
    }
    std::vector<std::int64_t> cover_rows() const {
        std::vector<std::int64_t> out;
        for (const auto& request : state.image_workers->queue->requests) {
            const std::int64_t row = (request.game_id - 1000) / static_cast<std::int64_t>(state.columns);
            if (out.empty() || out.back() != row) out.push_back(row);
        }
        return out;
    }
};

TEST(VisibleRangeTest, RequestsComeInOrderOfNeed) {
    RangeFixture pages(64 * 30, 64);  // one page a row
    // The rows in view from the side the scroll brings in, then the rows it brings next, then behind.
    pages.scroll(10, 5, true);
    EXPECT_EQ(pages.pages(), (std::vector<std::uint64_t>{14, 13, 12, 11, 10, 15, 16, 17, 9}));
    pages.scroll(10, 5, false);
    EXPECT_EQ(pages.pages(), (std::vector<std::uint64_t>{10, 11, 12, 13, 14, 9, 8, 7, 15}));
    pages.scroll(0, 3, false);
    EXPECT_EQ(pages.pages(), (std::vector<std::uint64_t>{0, 1, 2, 3}));
    pages.scroll(28, 5, true);  // a scroll position past the end is cut at the last row
    EXPECT_EQ(pages.pages(), (std::vector<std::uint64_t>{29, 28, 27}));
    pages.scroll(100, 5, true);  // far past: nothing visible, nothing wraps around
    EXPECT_EQ(pages.state.range_first, pages.state.range_end);

    RangeFixture covers(7 * 20, 7);
    for (std::uint64_t p = 0; p * PAGE < covers.model->count; ++p)
        grid_model_apply_page(*covers.model, p, page_rows(*covers.model, p), {0, 3});
    covers.scroll(10, 5, true);
    EXPECT_TRUE(covers.pages().empty());
    EXPECT_EQ(covers.cover_rows(), (std::vector<std::int64_t>{14, 13, 12, 11, 10, 15, 16, 17, 9}));
    covers.scroll(10, 5, false);
    EXPECT_EQ(covers.cover_rows(), (std::vector<std::int64_t>{10, 11, 12, 13, 14, 9, 8, 7, 15}));
    // A cover that failed is cached empty and not asked for again; Manage mode asks for none.
    grid_model_apply_cover(*covers.model, 1070, std::nullopt, FAILED_COVER_BYTES);
    covers.scroll(10, 5, false);
    EXPECT_NE(covers.state.image_workers->queue->requests.front().game_id, 1070);
    EXPECT_EQ(covers.state.image_workers->queue->requests.front().game_id, 1071);
    covers.state.play_mode = false;
    covers.scroll(10, 5, true);
    EXPECT_TRUE(covers.state.image_workers->queue->requests.empty());
}

TEST(VisibleRangeTest, EvictionKeepsEveryPageTheRowsOnScreenAndTheirMarginOverlap) {
    RangeFixture fixture(64 * 100, 64);  // one page a row
    GridModel& model = *fixture.model;
    fixture.scroll(10, 50, true);  // rows 10-59 on screen; one row behind and three ahead: pages 9-62
    const auto apply = [&](std::uint64_t page) {
        grid_model_apply_page(model, page, page_rows(model, page), fixture.state.keep_pages);
    };
    apply(80);
    apply(0);
    for (std::uint64_t page = 9; page < 63; ++page) {
        apply(page);
        const std::size_t held = 2 + (page - 8);
        // Over 48, the pages outside go first, the farthest of them first.
        if (held == MAX_CACHED_PAGES + 1) {
            EXPECT_TRUE(model.pages.contains(0) && !model.pages.contains(80));
        }
        if (held == MAX_CACHED_PAGES + 2) {
            EXPECT_FALSE(model.pages.contains(0));
        }
    }
    apply(70);  // the only page outside goes again at once
    // The pages held, as runs of consecutive numbers: "9-62" is all 54 that are needed.
    std::string kept;
    for (auto it = model.pages.begin(); it != model.pages.end();) {
        const std::uint64_t first = it->first;
        std::uint64_t last = first;
        while (++it != model.pages.end() && it->first == last + 1) ++last;
        kept += (kept.empty() ? "" : " ") + std::to_string(first) + (last > first ? "-" + std::to_string(last) : "");
    }
    EXPECT_EQ(kept, "9-62");
}

TEST(VisibleRangeTest, RowModelsFarFromTheScreenArePruned) {
    RangeFixture fixture(7 * 100, 7);
    for (std::uint64_t row = 0; row < 100; ++row) grid_model_row_data(*fixture.model, row);
    fixture.scroll(50, 5, true);
    EXPECT_EQ(fixture.model->row_models.begin()->first, 40u);
    EXPECT_EQ(fixture.model->row_models.rbegin()->first, 64u);
}

}  // namespace
}  // namespace velto::ui
