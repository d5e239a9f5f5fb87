// Pictures of the running program on a generated library.
#include "window_pictures.hpp"

#include "library_generator.hpp"
#include "storage/library.hpp"
#include "screens/dispatcher.hpp"
#include "ui/ui_state.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

#include <fmt/format.h>

#include <functional>

namespace velto::testing {

namespace {

/// Runs `write` for each row of `sql` on the generated library in `data_dir`.
std::expected<void, std::string> for_each_row(const std::filesystem::path& data_dir, const char* sql,
                                              const std::function<std::expected<void, std::string>(const storage::Statement&)>& write) {
    auto conn = storage::open_library_db(data_dir / storage::LIBRARY_FILE_NAME);
    if (!conn) return std::unexpected("cannot open the generated library: " + conn.error().message);
    auto stmt = conn->prepare(sql);
    if (!stmt) return std::unexpected("cannot read the picture paths: " + stmt.error().message);
    while (stmt->step().value_or(false))
        if (auto written = write(*stmt); !written) return written;
    return {};
}

/// Every thumbnail the library names gets a small JPEG of its own colour, so covers differ at a glance.
std::expected<void, std::string> write_covers(const std::filesystem::path& data_dir) {
    int n = 0;
    return for_each_row(data_dir, "SELECT DISTINCT thumb_path FROM media_assets WHERE thumb_path IS NOT NULL",
                        [&](const storage::Statement& row) -> std::expected<void, std::string> {
                            const auto file = data_dir / row.get<std::string>(0).value();
                            std::filesystem::create_directories(file.parent_path());
                            QImage cover(60, 90, QImage::Format_RGB32);
                            cover.fill(QColor::fromHsv((n++ * 47) % 360, 150, 200));
                            if (!cover.save(QString::fromStdString(file.string()), "JPEG"))
                                return std::unexpected("cannot write the cover " + file.string());
                            return {};
                        });
}

/// Every background gets a soft diagonal gradient of its own hue and every logo a light rounded band
/// with a darker bar on a transparent ground, so the hero and the backdrop differ from game to game.
std::expected<void, std::string> write_art(const std::filesystem::path& data_dir) {
    int n = 0;
    return for_each_row(
        data_dir, "SELECT kind, path FROM media_assets WHERE kind IN ('background', 'logo') AND path IS NOT NULL",
        [&](const storage::Statement& row) -> std::expected<void, std::string> {
            const bool logo = row.get<std::string>(0).value() == "logo";
            const auto file = data_dir / row.get<std::string>(1).value();
            std::filesystem::create_directories(file.parent_path());
            const int hue = (n++ * 67) % 360;
            QImage picture;
            if (logo) {
                picture = QImage(300, 90, QImage::Format_ARGB32);
                picture.fill(Qt::transparent);
                for (int y = 15; y < 75; ++y)
                    for (int x = 5; x < 295; ++x) {
                        const bool bar = y > 35 && y < 55 && x > 30 && x < 270;
                        picture.setPixelColor(x, y, QColor::fromHsv(hue, bar ? 200 : 60, bar ? 120 : 250));
                    }
            } else {
                picture = QImage(320, 180, QImage::Format_RGB32);
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width(); ++x)
                        picture.setPixelColor(x, y, QColor::fromHsv((hue + (x + y) / 6) % 360, 170, 90 + (x * 120) / 320));
            }
            if (!picture.save(QString::fromStdString(file.string()), logo ? "PNG" : "JPEG"))
                return std::unexpected("cannot write the art " + file.string());
            return {};
        });
}

}  // namespace

std::filesystem::path picture_dir() {
    const QByteArray dir = qgetenv("VELTO_PICTURE_DIR");
    return dir.isEmpty() ? std::filesystem::path("pictures") : std::filesystem::path(dir.toStdString());
}

std::expected<std::unique_ptr<PictureSession>, std::string> PictureSession::start(const PictureOptions& options) {
    std::unique_ptr<PictureSession> session(new PictureSession());
    const std::filesystem::path data_dir = session->data_.path();
    if (auto made = bench::generate_library(data_dir / storage::LIBRARY_FILE_NAME,
                                            {.games = options.games, .version = storage::LIBRARY_VERSION, .seed = 7});
        !made)
        return std::unexpected("cannot generate the library: " + made.error().message);
    if (options.prepare)
        if (auto prepared = options.prepare(data_dir); !prepared) return std::unexpected(prepared.error());
    if (auto covers = write_covers(data_dir); !covers) return std::unexpected(covers.error());
    if (options.art)
        if (auto art = write_art(data_dir); !art) return std::unexpected(art.error());

    auto started = app::start_app({.data_dir = data_dir, .play = options.play, .reduced_motion = options.reduced_motion});
    if (!started) return std::unexpected(started.error());
    session->app_ = std::move(*started);
    session->window().show();
    if (!QTest::qWaitForWindowExposed(&session->window().quick_window()))
        return std::unexpected(std::string("the window was never shown"));
    session->resize(options.size);
    return session;
}

PictureSession::~PictureSession() {
    if (app_.window) app::stop_app(app_);
}

void PictureSession::resize(QSize size) {
    window().quick_window().resize(size);
    settle();
}

bool PictureSession::settle_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

void PictureSession::settle(std::chrono::milliseconds for_how_long) { QTest::qWait(static_cast<int>(for_how_long.count())); }

bool PictureSession::wait_for_library() {
    const bool known = settle_until([] {
        bool result = false;
        ui::with_ui_state([&](ui::UiState& s) { result = s.result_known; });
        return result;
    });
    // With two or more people, Play mode opens with "Who's playing?"; the pictures are of the library,
    // so the household's choice is skipped as B would skip it.
    settle_until([] {
        bool read = false;
        ui::with_ui_state([&](ui::UiState& s) { read = !s.profiles.empty() || s.overlay.tag == ui::OverlayKind::Menu; });
        return read;
    }, std::chrono::seconds(3));
    ui::with_ui_state([](ui::UiState& s) {
        if (s.overlay.tag == ui::OverlayKind::Menu) screens::dispatch_input_action(s, input::Action::Back);
    });
    settle();
    return known;
}

std::expected<std::filesystem::path, std::string> PictureSession::save(const std::string& name) {
    const std::filesystem::path dir = picture_dir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(fmt::format("cannot make {}: {}", dir.string(), ec.message()));
    const QImage picture = window().grab();
    if (picture.isNull()) return std::unexpected(std::string("the window gave no picture"));
    const std::filesystem::path file = dir / (name + ".png");
    const std::filesystem::path part = dir / (name + ".png.part");
    if (!picture.save(QString::fromStdString(part.string()), "PNG"))
        return std::unexpected("cannot write " + part.string());
    std::filesystem::rename(part, file, ec);
    if (ec) return std::unexpected(fmt::format("cannot move {} into place: {}", file.string(), ec.message()));
    return file;
}

}  // namespace velto::testing
