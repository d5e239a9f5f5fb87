// MainWindowState: the computed properties, the key texts and the per-engine singleton instance.
#include "ui/main_window_state.hpp"

#include "ui/engine_instances.hpp"

#include <QQmlEngine>

#include <algorithm>

namespace velto::ui {

namespace {

EngineInstances<MainWindowState>& instances() {
    static EngineInstances<MainWindowState> all;
    return all;
}

enum ArtStyle { Covers, Banners, JewelCase, DvdCase, HandheldCase, Cartridge, BigBox, Shelf };

// Play-mode tile width by art style.
qreal play_tile_width(int art) {
    switch (art) {
    case Banners: return 340;
    case JewelCase: return 270;
    case BigBox: return 240;
    case Cartridge: return 230;
    case Shelf: return 56;
    default: return 216;
    }
}

// Tile height over tile width by art style (every style but the shelf).
qreal tile_aspect(int art) {
    switch (art) {
    case Banners: return 215.0 / 460.0;
    case JewelCase: return 125.0 / 142.0;
    case DvdCase: return 190.0 / 135.0;
    case HandheldCase: return 170.0 / 105.0;
    case Cartridge: return 1.12;
    case BigBox: return 1.27;
    default: return 1.5;
    }
}

}  // namespace

QList<TickRow> default_art_kind_ticks() { return {{true}, {true}, {true}, {true}, {false}}; }

MainWindowState::MainWindowState(QObject* parent) : QObject(parent) {
    static_assert(
        [] {
            int count = 0;
#define VELTO_MW_COUNT(kind, type, name, initial) ++count;
            VELTO_MAIN_WINDOW_PROPS(VELTO_MW_COUNT)
#undef VELTO_MW_COUNT
            return count;
        }() == 141,
        "the window has 141 public properties");
    recompute();
    connect(this, &MainWindowState::play_mode_changed, this, &MainWindowState::recompute);
    connect(this, &MainWindowState::grid_art_choice_changed, this, &MainWindowState::recompute);
}

MainWindowState::~MainWindowState() = default;

MainWindowState* MainWindowState::create(QQmlEngine*, QJSEngine* js_engine) { return instances().get(js_engine); }

void MainWindowState::register_for_engine(QQmlEngine* engine, MainWindowState* state) {
    instances().add(engine, state);
}

void MainWindowState::unregister_engine(QQmlEngine* engine) { instances().remove(engine); }

void MainWindowState::set_window_width(qreal width) {
    if (window_width_ == width) return;
    window_width_ = width;
    recompute();
}

void MainWindowState::set_grid_view_size(qreal width, qreal height) {
    update_grid_viewport_width(width);
    update_grid_viewport_height(height);
    recompute();
}

void MainWindowState::recompute() {
    const bool play = play_mode_;
    const int art = grid_art_choice_;
    const qreal view_width = grid_viewport_width_;

    update_content_width(window_width_ - 2 * (play ? 0.05 * window_width_ : 0.0));
    update_show_tile_captions(!play && art != Shelf);
    const qreal tile_width = play ? play_tile_width(art) : std::max<qreal>(100, view_width - 16);
    update_grid_tile_width(tile_width);
    const qreal tile_height = art == Shelf ? (play ? 300 : 210) : tile_width * tile_aspect(art);
    update_grid_tile_height(tile_height);
    update_grid_tile_gap(art == Shelf ? 4 : (play ? 28 : 18));
    update_grid_margin(8);
    update_grid_row_height(play ? tile_height + 16 : 32);
    update_table_width(std::max<qreal>(400, view_width - 40));
}

QString MainWindowState::key_text(int key, const QString& text) const {
    switch (key) {
    case Qt::Key_Up: return QString(QChar(0xF700));
    case Qt::Key_Down: return QString(QChar(0xF701));
    case Qt::Key_Left: return QString(QChar(0xF702));
    case Qt::Key_Right: return QString(QChar(0xF703));
    case Qt::Key_PageUp: return QString(QChar(0xF72C));
    case Qt::Key_PageDown: return QString(QChar(0xF72D));
    case Qt::Key_Home: return QString(QChar(0xF729));
    case Qt::Key_End: return QString(QChar(0xF72B));
    case Qt::Key_F1: return QString(QChar(0xF704));
    case Qt::Key_Return:
    case Qt::Key_Enter: return QString(QChar(0x000A));
    case Qt::Key_Escape: return QString(QChar(0x001B));
    case Qt::Key_Tab: return QString(QChar(0x0009));
    case Qt::Key_Backtab: return QString(QChar(0x0019));
    case Qt::Key_Backspace: return QString(QChar(0x0008));
    case Qt::Key_Delete: return QString(QChar(0x007F));
    default: return text;
    }
}

}  // namespace velto::ui
