// The main window at 1920×1080 on a generated library with covers, through the real database thread
// and image workers: once the rows in view have their games and covers, the window is grabbed to a
// PNG in Play mode for every art style and in Manage mode, into grid-pictures/ in the picture folder.
#include "library_generator.hpp"
#include "storage/library.hpp"
#include "support/temp_dir.hpp"
#include "window_pictures.hpp"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace velto::ui {
namespace {

/// Every thumbnail of the library gets a JPEG of its own: a diagonal two-colour cover with a band,
/// so that crops and fits show in the pictures.
int write_covers(storage::Connection& conn, const std::filesystem::path& data_dir) {
    auto stmt = conn.prepare("SELECT DISTINCT thumb_path FROM media_assets WHERE thumb_path IS NOT NULL");
    if (!stmt) return 0;
    int n = 0;
    while (stmt->step().value_or(false)) {
        const auto file = data_dir / stmt->get<std::string>(0).value();
        std::filesystem::create_directories(file.parent_path());
        QImage cover(200, 300, QImage::Format_RGB32);
        const QColor top = QColor::fromHsv((n * 47) % 360, 160, 200);
        const QColor bottom = QColor::fromHsv((n * 47 + 120) % 360, 200, 90);
        for (int y = 0; y < cover.height(); ++y)
            for (int x = 0; x < cover.width(); ++x)
                cover.setPixelColor(x, y, (y > 200 && y < 230) ? QColor(240, 240, 240) : (x + y < 250 ? top : bottom));
        if (cover.save(QString::fromStdString(file.string()), "JPEG")) ++n;
    }
    return n;
}

class GridPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = dir.path() / storage::LIBRARY_FILE_NAME;
        ASSERT_TRUE(bench::generate_library(library, {.games = 400, .version = storage::LIBRARY_VERSION, .seed = 5}));
        auto write = storage::open_library_db(library);
        ASSERT_TRUE(write);
        ASSERT_GT(write_covers(*write, dir.path()), 0);
        std::filesystem::create_directories(out);
    }

    /// The window in this mode and art style, filled, then grabbed.
    QImage grab(bool play, int art) {
        auto grid = testing::GridWindow::start(dir.path(), {.play = play, .size = {1920, 1080}, .art = art});
        EXPECT_TRUE(grid) << grid.error();
        if (!grid) return {};
        EXPECT_TRUE((*grid)->wait_until_filled()) << "play " << play << ", style " << art;
        QTest::qWait(200);  // the last covers reach their tiles, the selected tile's zoom settles
        return (*grid)->window().grab();
    }

    testing::TempDir dir;
    std::filesystem::path library;
    const std::filesystem::path out = testing::picture_dir() / "grid-pictures";
};

/// How many distinct colours a 1-in-16 sample of the picture holds: a grid of covers has many.
std::size_t colour_count(const QImage& picture) {
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 16)
        for (int x = 0; x < picture.width(); x += 16) colours.insert(picture.pixel(x, y));
    return colours.size();
}

TEST_F(GridPicturesTest, EveryStyleInPlayModeAndTheManageTable) {
    const char* names[] = {"covers", "banners", "jewel-case", "dvd-case", "handheld", "cartridge", "big-box", "shelf"};
    for (int art = 0; art < 8; ++art) {
        SCOPED_TRACE(art);
        const QImage picture = grab(true, art);
        ASSERT_EQ(picture.size(), QSize(1920, 1080));
        EXPECT_GT(colour_count(picture), 20u);
        picture.save(QString::fromStdString((out / (std::string("play-") + names[art] + ".png")).string()));
    }
    const QImage table = grab(false, 0);
    ASSERT_EQ(table.size(), QSize(1920, 1080));
    table.save(QString::fromStdString((out / "manage-table.png").string()));
}

}  // namespace
}  // namespace velto::ui
