// The window benchmarks' platform, frames and waits.
#include "bench_window.hpp"

#include "storage/library.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velto::bench {

// An empty variable counts as unset, and a platform the user named is kept. The second test reads
// the variable again, so offscreen gets the software renderer whoever chose it. Qt wants the
// graphics API set before the first QQuickWindow is made.
void choose_window_platform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

bool next_frame(QQuickWindow& window) {
    QEventLoop loop;
    bool drawn = false;
    // With loop as the context object, the lambda runs in the loop's thread even if the signal
    // comes from a render thread, and the connection ends with loop, so the captured locals are
    // not touched after the return.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    QTimer::singleShot(PATIENCE_MS, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
    return drawn;
}

bool run_until(const std::function<bool()>& done, int patience_ms) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one met in the last pass still counts. The
    // patience is checked only between passes, and a slow event handler can overrun it.
    while (!done()) {
        if (clock.elapsed() > patience_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

bool rows_in_view_loaded(const ui::UiState& state) {
    if (!state.result_known || !state.grid_model) return false;
    // Rows times columns gives game indexes, and the last row may be partly filled: with 5
    // columns, range_end 4 and 18 games, end is 18 and not 20. A known but empty result leaves
    // nothing to check and gives true.
    const std::uint64_t end = std::min(state.game_count, state.range_end * state.columns);
    for (std::uint64_t i = state.range_first * state.columns; i < end; ++i)
        if (!ui::grid_model::grid_model_cached_row(*state.grid_model, i)) return false;
    return true;
}

// Play mode needs a grid_model, so call this after rows_in_view_loaded has returned true. A game
// whose row is not cached is passed over, so this alone does not show that the view is complete.
bool covers_in_view_loaded(const ui::UiState& state) {
    if (!state.play_mode) return true;  // Manage mode's table shows no covers
    const ui::grid_model::GridModel& model = *state.grid_model;
    const std::uint64_t end = std::min(state.game_count, state.range_end * state.columns);
    for (std::uint64_t i = state.range_first * state.columns; i < end; ++i) {
        const auto game = ui::grid_model::grid_model_cached_row(model, i);
        if (game && game->thumb && !model.covers.contains(game->id)) return false;
    }
    return true;
}

namespace {

/// The bytes of a JPEG picture with a comment segment holding `note` after its start marker: another
/// file of the same picture, as far as anything that reads files can tell.
std::string with_comment(const std::string& jpeg, const std::string& note) {
    // The length counts its own two bytes and is stored high byte first: a 16-character note gives
    // 18, written as 00 12 in hex. Two bytes hold at most 65,535, so the note may have at most
    // 65,533.
    const std::size_t length = note.size() + 2;
    std::string bytes = jpeg.substr(0, 2);
    bytes += '\xff';
    bytes += '\xfe';
    bytes += static_cast<char>(length >> 8);
    bytes += static_cast<char>(length & 0xff);
    bytes += note;
    bytes += jpeg.substr(2);
    return bytes;
}

}  // namespace

storage::Status give_every_game_a_cover(const std::filesystem::path& folder, std::size_t distinct) {
    namespace fs = std::filesystem;
    using storage::DbError;
    // Distinct cover pictures; every game's cover file is a copy of one of them, or a hard link to it.
    constexpr int pictures_made = 16;
    const fs::path pictures = folder / "cover-pictures";
    const fs::path thumbs = folder / "thumbs" / "cover";
    std::error_code ec;
    fs::create_directories(pictures, ec);
    fs::create_directories(thumbs, ec);
    std::vector<std::string> picture_bytes;
    for (int i = 0; i < pictures_made; ++i) {
        // The red channel shifts by 16 per picture, at most by 240, so all 16 pictures differ.
        QImage cover(400, 600, QImage::Format_RGB32);
        for (int y = 0; y < cover.height(); ++y)
            for (int x = 0; x < cover.width(); ++x) cover.setPixel(x, y, qRgb((x + i * 16) % 256, (y / 3) % 256, (x ^ y) % 256));
        const QString path = QString::fromStdString((pictures / (std::to_string(i) + ".jpg")).string());
        if (!cover.save(path, "JPEG", 85)) return std::unexpected(DbError{SQLITE_CANTOPEN, "a cover picture could not be written"});
        std::ifstream file(path.toStdString(), std::ios::binary);
        picture_bytes.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    auto conn = storage::Connection::open(folder / storage::LIBRARY_FILE_NAME, SQLITE_OPEN_READWRITE);
    if (!conn) return std::unexpected(conn.error());
    // The thumb_path values, relative to folder, name the files written below. WHERE true is
    // needed: without it SQLite would read ON CONFLICT as a join condition of the SELECT. Cover
    // rows already present are pointed at the new files.
    if (auto done = conn->execute_batch(
            "INSERT INTO media_assets (game_id, kind, path, thumb_path)"
            " SELECT id, 'cover', 'media/bench/' || id || '.jpg', 'thumbs/cover/' || id || '.jpg' FROM games WHERE true"
            " ON CONFLICT (game_id, kind) DO UPDATE SET path = excluded.path, thumb_path = excluded.thumb_path");
        !done) {
        return done;
    }
    auto ids = conn->prepare("SELECT id FROM games ORDER BY sort_title, id");
    if (!ids) return std::unexpected(ids.error());
    for (std::size_t n = 0; ids->step().value_or(false); ++n) {
        const auto id = ids->get<std::int64_t>(0).value_or(0);
        const fs::path file = thumbs / (std::to_string(id) + ".jpg");
        const std::size_t picture = static_cast<std::size_t>(id) % pictures_made;
        // An earlier run may have left a hard link here, and writing through it would change the
        // shared picture for every game linked to it. create_hard_link also fails on a name that
        // exists.
        fs::remove(file, ec);
        if (n < distinct) {
            std::ofstream out(file, std::ios::binary);
            out << with_comment(picture_bytes[picture], "cover of game " + std::to_string(id));
            if (!out.flush()) return std::unexpected(DbError{SQLITE_CANTOPEN, "a cover file could not be written"});
            continue;
        }
        fs::create_hard_link(pictures / (std::to_string(picture) + ".jpg"), file, ec);
        if (ec) return std::unexpected(DbError{SQLITE_CANTOPEN, "a cover file could not be linked: " + ec.message()});
    }
    return {};
}

}  // namespace velto::bench
