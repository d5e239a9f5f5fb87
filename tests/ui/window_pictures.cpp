// Pictures of the running program on a generated library.
#include "window_pictures.hpp"

#include "library_generator.hpp"
#include "storage/library.hpp"
#include "screens/dispatcher.hpp"
#include "ui/grid_scroll.hpp"
#include "screens/library/library_view.hpp"
#include "ui/library_results.hpp"
#include "ui/ui_proxy.hpp"
#include "ui/ui_state.hpp"
#include "ui/visible_range.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

#include <fmt/format.h>

#include <functional>
#include <set>

namespace velto::testing {

namespace {

/// Runs `write` for each row of `sql` on the generated library in `data_dir`.
std::expected<void, std::string> for_each_row(const std::filesystem::path& data_dir, const char* sql,
                                              const std::function<std::expected<void, std::string>(const storage::Statement&)>& write) {
    auto conn = storage::open_library_db(data_dir / storage::LIBRARY_FILE_NAME);
    if (!conn) return std::unexpected("cannot open the generated library: " + conn.error().message);
    auto stmt = conn->prepare(sql);
    if (!stmt) return std::unexpected("cannot read the picture paths: " + stmt.error().message);
    // The first write that fails ends the walk and its error is returned unchanged; files written
    // for earlier rows stay.
    while (stmt->step().value_or(false))
        if (auto written = write(*stmt); !written) return written;
    return {};
}

/// Every thumbnail the library names gets a small JPEG of its own colour, so covers differ at a glance.
std::expected<void, std::string> write_covers(const std::filesystem::path& data_dir) {
    int n = 0;
    // Rows may share a thumbnail path; DISTINCT writes such a file once and moves the colour on
    // once per file.
    return for_each_row(data_dir, "SELECT DISTINCT thumb_path FROM media_assets WHERE thumb_path IS NOT NULL",
                        [&](const storage::Statement& row) -> std::expected<void, std::string> {
                            const auto file = data_dir / row.get<std::string>(0).value();
                            std::filesystem::create_directories(file.parent_path());
                            QImage cover(60, 90, QImage::Format_RGB32);
                            // The hue moves 47 degrees per cover: 0, 47, 94, and for the ninth 376
                            // % 360 = 16. As 47 and 360 share no factor, a hue comes back only
                            // after 360 covers.
                            cover.fill(QColor::fromHsv((n++ * 47) % 360, 150, 200));
                            // The format is named, so it does not depend on the extension that the
                            // library's path happens to have.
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
            // One counter serves backgrounds and logos alike. The seventh picture gets 402 % 360 =
            // 42.
            const int hue = (n++ * 67) % 360;
            QImage picture;
            if (logo) {
                picture = QImage(300, 90, QImage::Format_ARGB32);
                // A new QImage holds undefined pixels, and the loops below paint only the band, so
                // the ground must be cleared first.
                picture.fill(Qt::transparent);
                for (int y = 15; y < 75; ++y)
                    for (int x = 5; x < 295; ++x) {
                        // The bar takes x 31 to 269 and y 36 to 54, well inside the band's 5 to
                        // 294 and 15 to 74, so light shows all round it.
                        const bool bar = y > 35 && y < 55 && x > 30 && x < 270;
                        picture.setPixelColor(x, y, QColor::fromHsv(hue, bar ? 200 : 60, bar ? 120 : 250));
                    }
            } else {
                picture = QImage(320, 180, QImage::Format_RGB32);
                // Across the picture the hue turns by up to (319 + 179) / 6 = 83 degrees, and the
                // brightness rises from 90 at the left edge to 209 at the right.
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width(); ++x)
                        picture.setPixelColor(x, y, QColor::fromHsv((hue + (x + y) / 6) % 360, 170, 90 + (x * 120) / 320));
            }
            // Logos need PNG for their transparent ground, which JPEG cannot hold.
            if (!picture.save(QString::fromStdString(file.string()), logo ? "PNG" : "JPEG"))
                return std::unexpected("cannot write the art " + file.string());
            return {};
        });
}

}  // namespace

// The order of the steps counts: `prepare` may change the rows that name the art, so covers and
// art are written after it, and all files are in place before the program starts. An early return
// destroys the session, and its destructor then takes down whatever had been started.
std::expected<std::unique_ptr<PictureSession>, std::string> PictureSession::start(const PictureOptions& options) {
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<PictureSession> session(new PictureSession());
    const std::filesystem::path data_dir = session->data_.path();
    if (auto made = bench::generate_library(data_dir / storage::LIBRARY_FILE_NAME,
                                            {.games = options.games, .version = storage::LIBRARY_VERSION, .seed = 7});
        !made)
        return std::unexpected("cannot generate the library: " + made.error().message);
    if (options.prepare)
        if (auto prepared = options.prepare(data_dir); !prepared) return std::unexpected(prepared.error());
    if (options.covers)
        if (auto covers = write_covers(data_dir); !covers) return std::unexpected(covers.error());
    if (options.art)
        if (auto art = write_art(data_dir); !art) return std::unexpected(art.error());

    auto started = app::start_app({.data_dir = data_dir, .play = options.play, .reduced_motion = options.reduced_motion});
    if (!started) return std::unexpected(started.error());
    // Handed to the session at once, so that a window that never shows is still taken down through
    // stop().
    session->app_ = std::move(*started);
    session->window().show();
    if (!QTest::qWaitForWindowExposed(&session->window().quick_window(), 30000))
        return std::unexpected(std::string("the window was not shown in 30 s"));
    session->resize(options.size);
    return session;
}

// Stops the program before the members go, so it no longer runs when data_, the folder it works
// in, is destroyed.
PictureSession::~PictureSession() { stop(); }

// There is no window when start() failed before the program ran, and then there is nothing to
// stop.
void PictureSession::stop() {
    if (app_.window) app::stop_app(app_);
}

void PictureSession::resize(QSize size) {
    window().quick_window().resize(size);
    settle();
}

// qWaitFor keeps handling events between its tries of `done` and returns as soon as it holds, so a
// long timeout costs nothing when all goes well.
bool PictureSession::settle_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

void PictureSession::settle(std::chrono::milliseconds for_how_long) { QTest::qWait(static_cast<int>(for_how_long.count())); }

::testing::AssertionResult PictureSession::wait_for_library() {
    // `result` begins as false, so a try that finds no answer yet counts as "not yet" and the wait
    // goes on.
    if (!settle_until([] {
            bool result = false;
            ui::with_ui_state([&](ui::UiState& s) { result = s.result_known; });
            return result;
        }))
        return ::testing::AssertionFailure() << "the library's first query had no answer in 30 s";
    // With two or more people, Play mode opens with "Who's playing?" once the household has been read;
    // the pictures are of the library, so the household's choice is skipped as B would skip it. The
    // read is a job of its own: it may come well after the library on a loaded machine.
    if (!settle_until([] {
            bool read = false;
            ui::with_ui_state([&](ui::UiState& s) { read = !s.profiles.empty(); });
            return read;
        }))
        return ::testing::AssertionFailure() << "the household was not read in 30 s";
    // Back is sent only while a menu is open; without one it would act on the library itself.
    ui::with_ui_state([](ui::UiState& s) {
        if (s.overlay.tag == ui::OverlayKind::Menu) screens::dispatch_input_action(s, input::Action::Back);
    });
    settle();
    return ::testing::AssertionSuccess();
}

// Reads the database handle's generation, the same number result_shown() holds the grid against.
// Comparing two readings tells whether a step in between asked for a new query.
std::uint64_t PictureSession::queries_asked() {
    std::uint64_t generation = 0;
    ui::with_ui_state([&](ui::UiState& s) { generation = s.db->generation; });
    return generation;
}

bool PictureSession::result_shown() {
    bool shown = false;
    ui::with_ui_state([&](ui::UiState& s) {
        // The generations must match because the grid keeps its old rows while a newer query runs:
        // with query 5 asked and the grid still on 4, this is false.
        shown = s.result_known && !s.incoming_result && s.grid_model && s.grid_model->generation == s.db->generation;
    });
    return shown;
}

// Collects the wanted ids in a set and then walks the grid's own list, so the grid's order decides
// and not that of the SQL. With the grid at 30, 10, 20 and the query naming 20 and 10, the answer
// is 1 from index 0, and 2 from index 2.
std::expected<std::uint64_t, std::string> PictureSession::first_game_among(const std::string& ids_sql, std::uint64_t from) {
    auto conn = storage::open_library_read_only(data_dir() / storage::LIBRARY_FILE_NAME);
    if (!conn) return std::unexpected("cannot open the library: " + conn.error().message);
    auto stmt = conn->prepare(ids_sql);
    if (!stmt) return std::unexpected("cannot read the games: " + stmt.error().message);
    std::set<std::int64_t> wanted;
    while (stmt->step().value_or(false)) wanted.insert(stmt->get<std::int64_t>(0).value());
    std::optional<std::uint64_t> found;
    ui::with_ui_state([&](ui::UiState& s) {
        // Without a result `found` stays empty, and the caller gets the error below, as it does
        // when `from` lies past the end.
        if (!s.query_result.ids) return;
        const std::vector<std::int64_t>& ids = *s.query_result.ids;
        for (std::uint64_t i = from; i < ids.size() && !found; ++i)
            if (wanted.contains(ids[i])) found = i;
    });
    if (!found) return std::unexpected(fmt::format("no game from index {} on is among the {} that `{}` names", from, wanted.size(), ids_sql));
    return *found;
}

void PictureSession::select(std::uint64_t index) {
    ui::with_ui_state([index](ui::UiState& s) {
        // The hero takes the game afresh even where the cursor already was, so its details (and its
        // trailer's wait) come after this move: those of the start may have come while a menu was open.
        s.hero_has_game = false;
        // Must come before the selection is replaced, since it compares with the old one: from 10
        // to 4 is not forward, and neither is staying in place.
        s.scroll_forward = index > s.selection;
        s.selection = index;
        // Takes its target from the state, so the new selection has to be set by now.
        ui::scroll_selection_into_view(s);
        ui::update_visible_range(s, false);
        screens::refresh_library_view(s);
    });
}

std::expected<std::filesystem::path, std::string> PictureSession::save(const std::string& name) {
    const std::filesystem::path dir = picture_dir();
    std::error_code ec;
    // A folder that already exists is no error here; with `ec` a failure comes back as a value
    // instead of an exception.
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(fmt::format("cannot make {}: {}", dir.string(), ec.message()));
    const QImage picture = window().grab();
    if (picture.isNull()) return std::unexpected(std::string("the window gave no picture"));
    const std::filesystem::path file = dir / (name + ".png");
    const std::filesystem::path part = dir / (name + ".png.part");
    // The format has to be named, as Qt could not tell it from the ".part" ending.
    if (!picture.save(QString::fromStdString(part.string()), "PNG"))
        return std::unexpected("cannot write " + part.string());
    // The picture gets its final name only once it is fully written, so nobody opens half a file
    // under that name. An earlier picture of the same name is replaced.
    std::filesystem::rename(part, file, ec);
    if (ec) return std::unexpected(fmt::format("cannot move {} into place: {}", file.string(), ec.message()));
    return file;
}

std::expected<std::filesystem::path, std::string> PictureSession::save(const std::string& name, QSize size) {
    settle();
    auto saved = save(name);
    if (!saved) return saved;
    // A grab is in device pixels: 1280x720 at a ratio of 1.5 must give 1920x1080.
    const QSize wanted = size * window().quick_window().devicePixelRatio();
    // Read back from the disk, so the check is of the file itself; one that cannot be read has an
    // empty size and fails the comparison.
    const QSize got = QImage(QString::fromStdString(saved->string())).size();
    if (got != wanted)
        return std::unexpected(fmt::format("{} is {}x{}, not {}x{}", saved->string(), got.width(), got.height(),
                                           wanted.width(), wanted.height()));
    return saved;
}

// Wires up by hand the parts the grid needs. Everything is in the state before the state is
// registered, and the state is registered before the window shows and the first query goes out,
// because handlers and results find it only through with_ui_state.
std::expected<std::unique_ptr<GridWindow>, std::string> GridWindow::start(const std::filesystem::path& data_dir,
                                                                          const GridWindowOptions& options) {
    ui::install_ui_proxy();
    auto made = ui::main_window_new();
    if (!made) return std::unexpected(made.error());
    std::unique_ptr<GridWindow> grid(new GridWindow());
    grid->play_ = options.play;
    grid->window_ = std::move(*made);
    ui::MainWindowState& props = grid->window_->state();
    props.set_play_mode(options.play);
    props.set_grid_art_choice(options.art);
    grid->window_->quick_window().resize(options.size);

    const std::filesystem::path library = data_dir / storage::LIBRARY_FILE_NAME;
    // The database thread takes two connections to the same file, one to read and one to write.
    auto read = storage::open_library_read_only(library);
    if (!read) return std::unexpected("cannot open the library to read: " + read.error().message);
    auto write = storage::open_library_db(library);
    if (!write) return std::unexpected("cannot open the library to write: " + write.error().message);
    auto db = backend::start_db_thread({std::move(*read), std::move(*write), data_dir, &ui::post_page_result});
    if (!db) return std::unexpected("cannot start the database thread: " + db.error());
    // The same art choice as the window's property above, so that the thumbnails read fit the
    // tiles; set before the first query.
    backend::db_set_thumb_kind(**db, static_cast<std::uint8_t>(options.art));
    auto workers = ui::start_image_workers(data_dir, 2, &ui::post_image_results, options.decode);
    if (!workers) return std::unexpected("cannot start the image workers: " + workers.error());
    auto model = std::make_unique<ui::grid_model::GridModel>();
    // The window gets a plain pointer while the state takes ownership below; moving the unique_ptr
    // leaves the model at the same address.
    props.set_grid_model(model.get());
    ui::UiState& state = grid->cell_->state;
    state.window = grid->window_->weak();
    state.grid_model = std::move(model);
    state.db = std::move(*db);
    state.image_workers = std::move(*workers);
    state.play_mode = options.play;
    // Runs after the fields above are filled, so that nothing here overwrites what the test sets,
    // and before the first query, so that the query already sees it.
    if (options.adjust) options.adjust(state);
    ui::set_ui_state_tls(grid->cell_);
    ui::MainWindowHandlers handlers;
    handlers.grid_geometry_changed = &ui::grid_geometry_changed;
    handlers.grid_scrolled = options.scrolled;
    ui::main_window_set_handlers(*grid->window_, handlers);
    grid->window_->show();
    ui::with_ui_state([](ui::UiState& s) { ui::request_library_query(s); });
    return grid;
}

// Takes things down from the outside in: first with_ui_state loses its way to the state, then the
// state is let go with its database handle and image workers, and last the window, to which the
// state holds only a weak handle.
GridWindow::~GridWindow() {
    ui::clear_ui_state_tls();
    cell_.reset();
    window_.reset();
}

// Covers are waited for only in Play mode, hence play_ as the argument.
bool GridWindow::wait_until_filled(std::chrono::milliseconds timeout) const {
    return QTest::qWaitFor([this] { return rows_in_view_filled(play_); }, static_cast<int>(timeout.count()));
}

bool rows_in_view_filled(bool covers) {
    bool done = false;
    ui::with_ui_state([&](ui::UiState& s) {
        // An empty library never counts as filled, so waiting on one runs into the timeout.
        if (!s.result_known || s.game_count == 0) return;
        const ui::grid_model::GridModel& model = *s.grid_model;
        // The range counts rows and the model counts games. With 5 columns, rows 1 up to 4 and 18
        // games, the loop covers games 5 to 17, since the last row is not full.
        const std::uint64_t end = std::min(model.count, s.range_end * s.columns);
        for (std::uint64_t i = s.range_first * s.columns; i < end; ++i) {
            // A game without a thumbnail has no cover to wait for. This return leaves only the
            // lambda, with `done` still false.
            const auto row = ui::grid_model::grid_model_cached_row(model, i);
            if (!row || (covers && row->thumb && !model.covers.contains(row->id))) return;
        }
        done = true;
    });
    return done;
}

// Compares every pixel of the area with its top left one, so the area must begin on the plain fill
// and not on something drawn.
int ink_in(const QImage& picture, const QRectF& area, qreal ratio) {
    // Scales to device pixels and rounds outwards to whole ones: (10, 20) 30 × 40 at a ratio of
    // 1.5 becomes (15, 30) 45 × 60. The cut to the picture keeps each pixel read below inside it.
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect().intersected(picture.rect());
    // An area wholly outside the picture has no top left pixel to take the fill from.
    if (pixels.isEmpty()) return 0;
    const QColor fill = picture.pixelColor(pixels.topLeft());
    int ink = 0;
    // QRect's bottom and right are the last pixels inside it, hence `<=`.
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // The three channel differences are added up, so faint shades do not count: 20 in each
            // makes 60 and is still fill, while 61 is ink.
            if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) > 60) ++ink;
        }
    return ink;
}

}  // namespace velto::testing
