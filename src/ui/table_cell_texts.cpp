// TableCellTexts: the cell texts of a table row composed from its game, shaped and cut as one-line text
// elements shape and cut them, and drawn by the software renderer in one node.
#include "ui/table_cell_texts.hpp"

#include <QCache>
#include <QDebug>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QQuickWindow>
#include <QRawFont>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QTextLayout>

#include <cmath>
#include <vector>

namespace velto::ui {
namespace {

/// A one-line layout of `text` as a left- or centre-aligned text element of `width` lays it out. Left
/// is the left edge whatever the text's direction: a right-to-left title starts at the cell's left
/// edge as every other title does, and ends short of the next column by the same gap.
struct LineLayout {
    QTextLayout layout;
    QTextLine line;
    LineLayout(const QString& text, const QFont& font, qreal width, bool centred) : layout(text, font) {
        QTextOption option(centred ? Qt::AlignHCenter : Qt::AlignLeft);
        option.setWrapMode(QTextOption::NoWrap);
        option.setUseDesignMetrics(true);
        option.setTextDirection(Qt::LayoutDirectionAuto);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        line = layout.createLine();
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
    }
};

/// `text` cut at its end so that it fits `width` with an ellipsis: the longest run of whole characters
/// from the text's start that fits with the ellipsis after it, as one line, or nothing when not even
/// the ellipsis fits. The start and the end are the text's logical ones, so that a right-to-left text
/// keeps its first words and shows the ellipsis where it ends, on its left. Both ways of drawing a
/// cell show this text, so they cut it alike whatever its direction.
QString elided(const LineLayout& full, const QFont& font, qreal width) {
    const QString& text = full.layout.text();
    const QChar ellipsis(0x2026);
    const QFontMetricsF metrics(font);
    const QString mark = metrics.inFont(ellipsis) ? QString(ellipsis) : QStringLiteral("...");
    const qreal available = width - metrics.horizontalAdvance(mark);
    if (available < 0) return {};
    const auto fits = [&](int end) {
        return LineLayout(text.left(end) + mark, font, width, false).line.naturalTextWidth() <= width;
    };
    // The places where a run of whole characters may end, and a first guess at the longest that fits,
    // from how far each lies from the start on the whole line: exact for a text of one direction, near
    // for one that mixes them. The guess is then checked, and moved until it is the longest that fits,
    // which is mostly one step.
    std::vector<int> ends{0};
    for (int end = full.layout.nextCursorPosition(0); end < text.size(); end = full.layout.nextCursorPosition(end))
        ends.push_back(end);
    const qreal start = full.line.cursorToX(0);
    std::size_t kept = 0;
    while (kept + 1 < ends.size() && std::abs(full.line.cursorToX(ends[kept + 1]) - start) < available) ++kept;
    while (kept > 0 && !fits(ends[kept])) --kept;
    while (kept + 1 < ends.size() && fits(ends[kept + 1])) ++kept;
    if (kept == 0 && !fits(0)) return {};
    return text.left(ends[kept]) + mark;
}

/// What a cell's drawing depends on besides the font, which is the same for every cell. The key's
/// hash is worked out once, when it is made: a lookup and the insertion after a miss both need it,
/// and the keys met on the way to a slot are told apart by it before their texts are compared.
struct ShapeKey {
    ShapeKey(qreal cell_width, qreal cell_height, bool is_centred, QString cell_text)
        : hash(qHashMulti(QHashSeed::globalSeed(), cell_width, cell_height, is_centred, cell_text)), width(cell_width),
          height(cell_height), centred(is_centred), text(std::move(cell_text)) {}
    size_t hash;
    qreal width;
    qreal height;
    bool centred;
    QString text;
    bool operator==(const ShapeKey&) const = default;
};
size_t qHash(const ShapeKey& key, size_t seed = 0) { return qHashMulti(seed, key.hash); }

/// Shaped cells by text and column: the platforms, stores, years and names repeat from row to row, so
/// most cells of a row that scrolls into view are shaped already. Per thread, as the renderer's
/// synchronisation may run on its own thread.
QCache<ShapeKey, std::shared_ptr<const TableCellTexts::Shaped>>& shape_cache() {
    thread_local QCache<ShapeKey, std::shared_ptr<const TableCellTexts::Shaped>> cache(4096);
    return cache;
}

std::shared_ptr<const TableCellTexts::Shaped> shape(const QString& text, const QFont& font, qreal width, qreal height,
                                                    bool centred) {
    auto shaped = std::make_shared<TableCellTexts::Shaped>();
    TableCellTexts::Shaped& out = *shaped;
    if (text.isEmpty()) return shaped;
    LineLayout full(text, font, width, centred);
    if (full.line.naturalTextWidth() > width && text.size() > 1) {
        out.text = elided(full, font, width);
        LineLayout cut(out.text, font, width, centred);
        out.runs = cut.line.glyphRuns();
        out.origin = QPointF(0, (height - cut.line.height()) / 2);
        out.elided = true;
    } else {
        out.text = text;
        out.runs = full.line.glyphRuns();
        out.origin = QPointF(0, (height - full.line.height()) / 2);
    }
    return shaped;
}

/// Draws a row's background fill, when it has one, and its cells' glyphs over it with the software
/// renderer's painter, in the item's coordinates. Glyphs of neighbouring cells that share a colour and
/// a font are drawn in one call (a stroke): a call costs several times what a glyph costs. The glyphs
/// are drawn in the order and at the places the cells would draw them, so the pixels are the same.
/// (The font has no underline or other decoration, the one thing a run's own position would place.)
///
/// A node stays with its row while the list hands the row other games, so it keeps its strokes'
/// glyph and position buffers, their runs and their pens from one game to the next: a row shown anew
/// then allocates nothing once its buffers are large enough, where fresh lists, runs and pens for
/// every row of every frame cost a few hundred allocations a frame.
class CellTextsNode : public QSGRenderNode {
public:
    explicit CellTextsNode(QQuickWindow* window) : window_(window) {}

    /// Starts the row's strokes again.
    void begin() {
        used_ = 0;
        glyphs_.clear();
        positions_.clear();
    }

    /// Adds the runs of `cell`, whose line starts at `origin` in the item, in `color`.
    void add_cell(const TableCellTexts::Shaped& cell, const QPointF& origin, const QColor& color) {
        for (const QGlyphRun& run : cell.runs) {
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> places = run.positions();
            if (glyphs.isEmpty()) continue;
            const bool joins = used_ > 0 && strokes_[used_ - 1].color == color &&
                               strokes_[used_ - 1].flags == run.flags() && strokes_[used_ - 1].font == run.rawFont();
            if (!joins) {
                if (used_ == strokes_.size()) strokes_.emplace_back();
                Stroke& stroke = strokes_[used_++];
                stroke.first = glyphs_.size();
                if (stroke.color != color) {
                    stroke.color = color;
                    stroke.pen = QPen(color);
                }
                stroke.flags = run.flags();
                if (!(stroke.font == run.rawFont())) stroke.font = run.rawFont();
            }
            glyphs_.insert(glyphs_.end(), glyphs.cbegin(), glyphs.cend());
            // As the painter places a run drawn at `origin`: the origin plus each glyph's place.
            for (const QPointF& at : places) positions_.push_back(origin + at);
        }
    }

    /// Ends the row's strokes: `fill` is drawn in `fill_color` first; it is the node's whole area when
    /// the node is opaque.
    void end(const QRectF& bounds, const QRectF& fill, const QColor& fill_color) {
        // The runs point into the buffers, which no longer grow.
        for (std::size_t i = 0; i < used_; ++i) {
            Stroke& stroke = strokes_[i];
            const std::size_t last = i + 1 < used_ ? strokes_[i + 1].first : glyphs_.size();
            stroke.run.setRawFont(stroke.font);
            stroke.run.setRawData(glyphs_.data() + stroke.first, positions_.data() + stroke.first,
                                  static_cast<int>(last - stroke.first));
            stroke.run.setFlags(stroke.flags);
        }
        bounds_ = bounds;
        fill_ = fill;
        fill_color_ = fill_color;
        opaque_ = fill_color.alpha() == 255 && fill.contains(bounds);
        markDirty(QSGNode::DirtyMaterial);
    }

    void render(const RenderState* state) override {
        auto* painter = static_cast<QPainter*>(
            window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
        if (painter == nullptr) return;
        // The renderer saves the painter's state before it calls a render node and restores it after.
        // The clip is in window coordinates: it goes in before the item's transform. An empty one is
        // that of a row wholly outside a clipping item (as a row that the list lays out under the
        // footer over its end is): it draws nothing there, where no clip would draw the whole row.
        // A clip of one rectangle that holds all the node draws (a row drawn whole, the usual case)
        // cuts nothing, and is left out: the painter would make a clip of its own for every row.
        const QTransform transform = matrix()->toTransform();
        if (const QRegion* clip = state->clipRegion(); clip != nullptr) {
            if (clip->isEmpty()) return;
            if (clip->rectCount() != 1 || !clip->boundingRect().contains(transform.mapRect(bounds_).toAlignedRect()))
                painter->setClipRegion(*clip, Qt::ReplaceClip);
        }
        painter->setTransform(transform);
        painter->setOpacity(inheritedOpacity());
        if (fill_color_.alpha() > 0) painter->fillRect(fill_, fill_color_);
        painter->setBrush(QBrush());
        for (std::size_t i = 0; i < used_; ++i) {
            painter->setPen(strokes_[i].pen);
            painter->drawGlyphRun(QPointF(0, 0), strokes_[i].run);
        }
    }
    void releaseResources() override {}
    StateFlags changedStates() const override { return {}; }
    // Opaque, it hides what lies under it, which the renderer then leaves undrawn.
    RenderingFlags flags() const override { return opaque_ ? BoundedRectRendering | OpaqueRendering : BoundedRectRendering; }
    QRectF rect() const override { return bounds_; }

private:
    /// One call's glyphs: from `first` in the buffers to the next stroke's first.
    struct Stroke {
        std::size_t first = 0;
        QColor color;
        // The pen of `color`, made again only when the stroke's colour changes.
        QPen pen{color};
        QRawFont font;
        QGlyphRun::GlyphRunFlags flags;
        QGlyphRun run;
    };

    QQuickWindow* window_;
    std::vector<Stroke> strokes_;
    std::size_t used_ = 0;
    std::vector<quint32> glyphs_;
    std::vector<QPointF> positions_;
    QRectF bounds_;
    QRectF fill_;
    QColor fill_color_{Qt::transparent};
    bool opaque_ = false;
};

}  // namespace

TableCellTexts::TableCellTexts(QQuickItem* parent) : QQuickItem(parent), widths_(CELLS, 0.0) {
    setFlag(ItemHasContents, true);
    font_ = QGuiApplication::font();
    font_.setPixelSize(FONT_PIXELS);
    compose();
}

void TableCellTexts::set_tile(const QVariant& tile) {
    show_game(tile.metaType() == QMetaType::fromType<GameTile>() ? tile.value<GameTile>() : GameTile{});
}

QObject* TableCellTexts::tiles() const { return tiles_; }

void TableCellTexts::set_tiles(QObject* tiles) {
    auto* model = dynamic_cast<RowModel<GameTile>*>(tiles);
    if (tiles != nullptr && model == nullptr) qWarning() << "TableCellTexts: the tiles are not a model of game tiles";
    if (model == tiles_) return;
    disconnect(follow_);
    tiles_ = model;
    if (model) {
        follow_ = connect(model, &RowListModel::first_changed, this, &TableCellTexts::take_first_tile);
        take_first_tile();
    }
    Q_EMIT tiles_changed();
}

void TableCellTexts::take_first_tile() {
    if (tiles_ && !tiles_->rows().isEmpty()) return show_game(tiles_->rows().first());
    // No game (a row item that the list keeps for reuse, or one past the result's end) is at no grid
    // index: it never holds the selection, so it is neither drawn nor announced as the selected row.
    GameTile none;
    none.index = -1;
    show_game(std::move(none));
}

void TableCellTexts::show_game(GameTile game) {
    game_ = std::move(game);
    compose();
    update_background();
    update_holds_selection();
    Q_EMIT tile_changed();
}

void TableCellTexts::set_selected_index(int index) {
    if (index == selected_index_) return;
    selected_index_ = index;
    update_holds_selection();
    Q_EMIT selected_index_changed();
}

void TableCellTexts::update_holds_selection() {
    const bool holds = selected_index_ >= 0 && game_index_ == selected_index_;
    if (holds == holds_selection_) return;
    holds_selection_ = holds;
    Q_EMIT holds_selection_changed();
}

void TableCellTexts::set_column_widths(const QVariant& value) {
    QList<qreal> widths;
    for (const QVariant& width : value.toList()) widths.push_back(width.toReal());
    if (widths == widths_) return;
    widths_ = widths;
    reshape();
    Q_EMIT column_widths_changed();
}

void TableCellTexts::set_painted(bool painted) {
    if (painted == painted_) return;
    painted_ = painted;
    update_background();
    update();
    Q_EMIT painted_changed();
    Q_EMIT fills_background_changed();
}

void TableCellTexts::set_palette_color(QColor& member, const QColor& color) {
    if (color == member) return;
    member = color;
    compose();
    Q_EMIT palette_changed();
}
void TableCellTexts::set_text_color(const QColor& color) { set_palette_color(text_color_, color); }
void TableCellTexts::set_muted_color(const QColor& color) { set_palette_color(muted_color_, color); }
void TableCellTexts::set_installed_color(const QColor& color) { set_palette_color(installed_color_, color); }
void TableCellTexts::set_accent_color(const QColor& color) { set_palette_color(accent_color_, color); }

void TableCellTexts::set_background_input(QColor& member, const QColor& color) {
    if (color == member) return;
    member = color;
    update_background();
}
void TableCellTexts::set_selected_color(const QColor& color) { set_background_input(selected_color_, color); }
void TableCellTexts::set_tint_color(const QColor& color) { set_background_input(tint_color_, color); }
void TableCellTexts::set_backdrop(const QColor& color) { set_background_input(backdrop_, color); }
void TableCellTexts::set_selected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // The selected row's background has a border: its own rectangle draws it.
    update();
    update_background();
    Q_EMIT fills_background_changed();
}

void TableCellTexts::update_background() {
    QColor background(Qt::transparent);
    if (selected_) {
        background = selected_color_;
    } else if (game_index_ % 2 != 0) {
        const bool opaque_under = painted_ && backdrop_.isValid() && backdrop_.alpha() == 255;
        background = opaque_under ? blended(tint_color_, backdrop_) : tint_color_;
    }
    if (background == background_) return;
    background_ = background;
    update();
    Q_EMIT background_changed();
}

QColor TableCellTexts::blended(const QColor& tint, const QColor& backdrop) {
    // Painted as the renderer paints the tint, into a row of the window's pixel format: the raster
    // engine's rounding, not a formula that might round otherwise. The last pair asked for is kept,
    // as every row of a table asks for the same one.
    thread_local std::pair<QRgb, QRgb> asked{0, 0};
    thread_local QColor answer;
    const std::pair<QRgb, QRgb> key{tint.rgba(), backdrop.rgba()};
    if (key == asked && answer.isValid()) return answer;
    QImage pixels(16, 1, QImage::Format_RGB32);
    pixels.fill(backdrop);
    QPainter painter(&pixels);
    painter.fillRect(pixels.rect(), tint);
    painter.end();
    asked = key;
    answer = pixels.pixelColor(8, 0);
    return answer;
}

void TableCellTexts::compose() {
    const GameTile& game = game_;
    game_index_ = game.index;
    accessible_label_ = game.accessible_label;
    const std::array<QString, CELLS> texts = {
        game.loaded ? game.title : QStringLiteral("…"),
        game.platform,
        game.year,
        game.developer,
        game.publisher,
        game.store,
        game.loaded ? (game.installed ? QStringLiteral("Yes") : QStringLiteral("No")) : QString(),
        game.play_time,
        game.last_played,
        game.favorite ? QStringLiteral("★") : QString(),
    };
    std::array<QColor, CELLS> colors;
    colors.fill(muted_color_);
    colors[0] = text_color_;
    colors[6] = game.installed ? installed_color_ : muted_color_;
    colors[CENTRED_CELL] = accent_color_;
    bool changed = colors != colors_;
    for (int i = 0; i < CELLS; ++i) {
        if (texts[i] == texts_[i]) continue;
        texts_[i] = texts[i];
        shaped_[i].reset();
        changed = true;
    }
    colors_ = colors;
    if (!changed) return;
    update();
    Q_EMIT texts_changed();
    Q_EMIT shown_texts_changed();
}

void TableCellTexts::reshape() {
    for (auto& cell : shaped_) cell.reset();
    update();
    Q_EMIT shown_texts_changed();
}

void TableCellTexts::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (new_geometry.height() != old_geometry.height()) {
        reshape();
    } else if (new_geometry.width() != old_geometry.width()) {
        // The drawn area follows the row's width.
        update();
    }
}

QStringList TableCellTexts::texts() const { return QStringList(texts_.begin(), texts_.end()); }

QStringList TableCellTexts::shown_texts() {
    QStringList shown;
    for (int i = 0; i < CELLS; ++i) shown.push_back(shaped(i).text);
    return shown;
}

QList<QColor> TableCellTexts::colors() const { return QList<QColor>(colors_.begin(), colors_.end()); }

QList<qreal> TableCellTexts::cell_x() const {
    QList<qreal> x;
    qreal at = 0;
    for (int i = 0; i < CELLS; ++i) {
        x.push_back(at);
        at += widths_.value(i);
    }
    return x;
}

bool TableCellTexts::truncated(int cell) { return cell >= 0 && cell < CELLS && shaped(cell).elided; }

const TableCellTexts::Shaped& TableCellTexts::shaped(int cell) {
    std::shared_ptr<const Shaped>& out = shaped_[cell];
    if (out) return *out;
    const bool centred = cell == CENTRED_CELL;
    const qreal width = widths_.value(cell) - (centred ? 0 : END_GAP);
    ShapeKey key{width, height(), centred, texts_[cell]};
    if (const auto* known = shape_cache().object(key)) {
        out = *known;
        return *out;
    }
    out = shape(key.text, font_, key.width, key.height, key.centred);
    shape_cache().insert(std::move(key), new std::shared_ptr<const Shaped>(out));
    return *out;
}

QSGNode* TableCellTexts::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData*) {
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    if (!painted_ || !software) {
        delete old_node;
        return nullptr;
    }
    auto* node = static_cast<CellTextsNode*>(old_node);
    if (node == nullptr) node = new CellTextsNode(window());
    node->begin();
    qreal x = 0;
    qreal top = 0;
    for (int i = 0; i < CELLS; ++i) {
        const Shaped& cell = shaped(i);
        node->add_cell(cell, cell.origin + QPointF(x, 0), colors_[i]);
        x += widths_.value(i);
        if (!cell.runs.isEmpty()) top = std::min(top, cell.origin.y() - GLYPH_MARGIN);
    }
    // The node covers its row from edge to edge, as the row's background does, with a margin for
    // glyphs that reach past their line or their cell where that lies outside the row (a cell never
    // reaches past its column, but the columns may reach past the row; a line is centred in the row).
    // The renderer keeps the area it repaints as a list of rectangles: the rows of a table then cover
    // one span of the window and merge into one, where rows of other spans would each add their own
    // and make every row's clip a list.
    const QQuickItem* row = parentItem();
    const QRectF row_area = row != nullptr ? QRectF(-this->x(), -this->y(), row->width(), row->height()) : QRectF(0, 0, width(), height());
    const qreal left = std::min(row_area.left(), -GLYPH_MARGIN);
    const qreal right = std::max(row_area.right(), x + GLYPH_MARGIN);
    // Painted, the row's background is filled here, under the texts, unless the row is selected.
    node->end(QRectF(left, top, right - left, height() - 2 * top), row_area,
              fills_background() ? background_ : QColor(Qt::transparent));
    return node;
}

}  // namespace velto::ui
