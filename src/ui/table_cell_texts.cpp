// TableCellTexts: the cell texts of a table row composed from its game, shaped and cut as one-line text
// elements shape and cut them, and drawn in one node: by the software renderer, or in text nodes.
#include "ui/table_cell_texts.hpp"

#include "storage/games.hpp"
#include "ui/table_cell_glyph_nodes.hpp"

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

#include <atomic>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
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

std::atomic<std::uint64_t> next_shaped_serial{1};

/// The table's font, on any thread: the application's at the cells' size.
QFont table_font() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(TableCellTexts::FONT_PIXELS);
    return font;
}

/// One glyph run of a prepared line, in a form that any thread may hand on: the font is the table's
/// own, which each thread has its own handle of.
struct PreparedRun {
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QRectF bounds;
    QGlyphRun::GlyphRunFlags flags;
};

/// A title laid out on one line from the left edge, as wide as it needs.
struct PreparedLine {
    QFont font;
    std::vector<PreparedRun> runs;
    qreal natural_width = 0;
    qreal line_height = 0;
};

}  // namespace

class TableCellTexts::PreparedTitles {
public:
    std::vector<std::pair<QString, std::shared_ptr<const PreparedLine>>> lines;
};

namespace {

/// The prepared titles this thread keeps, by text, with the order they came in for dropping the
/// oldest: about as many as the pages the grid keeps hold.
constexpr qsizetype MOST_PREPARED = 4096;
struct PreparedStore {
    QHash<QString, std::shared_ptr<const PreparedLine>> by_text;
    std::deque<QString> order;
};
PreparedStore& prepared_store() {
    thread_local PreparedStore store;
    return store;
}

/// The box of the letters of `run` from its line's start, as the font gives each glyph's box at the
/// run's size: where a text element's drawing of the run is cut.
QRectF letters_box(const QGlyphRun& run) {
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> places = run.positions();
    // Every glyph counts, an empty one (a space) by its place alone.
    qreal left = 0, top = 0, right = 0, bottom = 0;
    for (qsizetype i = 0; i < std::min(glyphs.size(), places.size()); ++i) {
        const QRectF glyph = font.boundingRect(glyphs[i]).translated(places[i]);
        left = i == 0 ? glyph.left() : std::min(left, glyph.left());
        top = i == 0 ? glyph.top() : std::min(top, glyph.top());
        right = i == 0 ? glyph.right() : std::max(right, glyph.right());
        bottom = i == 0 ? glyph.bottom() : std::max(bottom, glyph.bottom());
    }
    return {QPointF(left, top), QPointF(right, bottom)};
}

std::shared_ptr<const TableCellTexts::Shaped> shape(const QString& text, const QFont& font, qreal width, qreal height,
                                                    bool centred) {
    auto shaped = std::make_shared<TableCellTexts::Shaped>();
    TableCellTexts::Shaped& out = *shaped;
    out.serial = next_shaped_serial.fetch_add(1, std::memory_order_relaxed);
    if (text.isEmpty()) return shaped;
    // A title laid out before, on another thread, as it would be laid out here.
    const PreparedStore& store = prepared_store();
    const auto prepared = centred ? store.by_text.cend() : store.by_text.constFind(text);
    if (prepared != store.by_text.cend() && (*prepared)->natural_width <= width && (*prepared)->font == font) {
        const PreparedLine& line = **prepared;
        // This thread's handle of the font the line's glyphs come from.
        thread_local std::pair<QFont, QRawFont> own;
        if (!own.second.isValid() || own.first != font) own = {font, QRawFont::fromFont(font)};
        out.text = text;
        for (const PreparedRun& glyphs : line.runs) {
            QGlyphRun& run = out.runs.emplace_back();
            run.setRawFont(own.second);
            run.setGlyphIndexes(glyphs.glyphs);
            run.setPositions(glyphs.positions);
            run.setBoundingRect(glyphs.bounds);
            run.setFlags(glyphs.flags);
        }
        out.origin = QPointF(0, (height - line.line_height) / 2);
    } else if (LineLayout full(text, font, width, centred); full.line.naturalTextWidth() > width && text.size() > 1) {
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
    // A run's bounding rectangle is its logical extent on the line, which a glyph may overreach by
    // the margin.
    QList<QRectF> own_boxes;
    for (const QGlyphRun& run : std::as_const(out.runs)) {
        out.ink |= run.boundingRect();
        own_boxes.push_back(letters_box(run));
    }
    // A text element draws the runs of one font as one, cut to their boxes together.
    out.boxes = own_boxes;
    for (qsizetype i = 0; i < out.runs.size(); ++i)
        for (qsizetype j = 0; j < out.runs.size(); ++j)
            if (i != j && out.runs[i].rawFont() == out.runs[j].rawFont()) out.boxes[i] |= own_boxes[j];
    if (!out.ink.isEmpty())
        out.ink.adjust(-TableCellTexts::GLYPH_MARGIN, -TableCellTexts::GLYPH_MARGIN, TableCellTexts::GLYPH_MARGIN,
                       TableCellTexts::GLYPH_MARGIN);
    return shaped;
}

/// How text is blended into the window: its colour, the colour under it, the window's pixel format
/// and the painter's hints.
struct Blending {
    QRgb color = 0;
    QRgb under = 0;
    int format = 0;
    int hints = 0;
    bool operator==(const Blending&) const = default;
};
size_t qHash(const Blending& blending, size_t seed = 0) {
    return qHashMulti(seed, blending.color, blending.under, blending.format, blending.hints);
}

/// What drawing a cell over one known colour puts in the window depends on nothing but the shaped
/// cell, where its line starts in the row's item, where the item lies between whole pixels of the
/// window (the glyphs' places there, to the fraction of a pixel), and how it is blended.
struct SpriteKey {
    std::uint64_t cell = 0;
    std::array<qreal, 4> places{};  // the line's start in the item, then the item's fraction of a pixel
    Blending blending;
    bool operator==(const SpriteKey&) const = default;
};
size_t qHash(const SpriteKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.cell, key.places[0], key.places[1], key.places[2], key.places[3], key.blending);
}

/// A cell as the painter drew it over the colour under it, to be copied into the window the next
/// times it is drawn there the same way: a copy of a few hundred pixels costs a small part of
/// blending the glyphs again. A cell is kept once it is drawn the same way a second time, as the
/// platforms, stores, years and names of a table are, which most titles are not.
struct Sprite {
    enum class State { Drawn, Unfit };
    State state = State::Unfit;
    // The rectangle of what the painter drew that is not the colour under it (none when that is
    // nothing), and where it lies from the item's whole-pixel place in the window.
    QImage pixels;
    QPoint at;
};

/// About what a kept cell costs the cache besides its pixels (the cache counts bytes), and the bytes
/// it keeps at most.
constexpr qsizetype SPRITE_COST = 192;
constexpr qsizetype SPRITE_BYTES = 12 << 20;

/// Per thread, as the shape cache is.
QCache<SpriteKey, Sprite>& sprite_cache() {
    thread_local QCache<SpriteKey, Sprite> cache(SPRITE_BYTES);
    return cache;
}

/// The cells drawn once and not kept, by their keys' hashes: each slot holds the last hash that fell
/// into it, so a cell drawn the same way again soon after is found there and kept, while a text drawn
/// once (as most titles are) costs nothing of its own. A hash that another cell's overwrote is only
/// seen once more; two cells of one hash only have the second kept sooner.
constexpr std::size_t SEEN_SLOTS = 4096;
std::array<size_t, SEEN_SLOTS>& seen_once() {
    thread_local std::array<size_t, SEEN_SLOTS> seen{};
    return seen;
}

/// What one glyph blended over one colour puts in the window depends on nothing but its font, the
/// glyph, where it lies between whole pixels (its place in the window less the whole pixels under it,
/// to the bit), its colour, the colour under it, and the window's pixel format and the painter's hints.
struct GlyphKey {
    QRawFont font;
    quint32 glyph = 0;
    std::array<quint64, 2> phase{};  // the bits of the place's fraction of a pixel, across and down
    Blending blending;
    bool operator==(const GlyphKey&) const = default;
};
size_t qHash(const GlyphKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.font, key.glyph, key.phase[0], key.phase[1], key.blending);
}

/// One glyph as the painter blends it over the colour under it: the pixels it touches (every pixel
/// its alpha map covers at all, however faintly) in the rectangle `box`, placed from the whole pixel
/// its place lies in, and what each of them becomes over that colour. Unfit where the glyph reached
/// the edge of the picture it was drawn in.
struct GlyphSprite {
    bool fit = false;
    QRect box;
    std::vector<quint32> pixels;  // over the colour under the glyph, row by row across `box`
    std::vector<quint8> touched;  // 1 where the glyph touches the pixel
};

/// Each kept glyph costs the cache its pixels and this much besides, and the glyphs' cache holds at most
/// this many bytes: a table's titles are a few hundred glyphs at a few dozen places between pixels.
constexpr qsizetype GLYPH_COST = 96;
constexpr int MOST_GLYPH_SIZE = 256;
constexpr qsizetype GLYPH_BYTES = 6 << 20;

QCache<GlyphKey, std::shared_ptr<const GlyphSprite>>& glyph_cache() {
    thread_local QCache<GlyphKey, std::shared_ptr<const GlyphSprite>> cache(GLYPH_BYTES);
    return cache;
}

/// The rectangle of the pixels of `picture` (32 bits a pixel) that differ from its top-left one, the
/// colour it was filled with before anything was drawn in it; none when one of them lies on the
/// picture's edge, where what was drawn may have been cut off.
std::optional<QRect> inked_inside(const QImage& picture) {
    const quint32 blank = reinterpret_cast<const quint32*>(picture.constScanLine(0))[0];
    QRect inked;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(picture.constScanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] != blank) {
                if (first < 0) first = x;
                last = x;
            }
        if (first >= 0) inked |= QRect(first, y, last - first + 1, 1);
    }
    if (!inked.isEmpty() && (inked.left() == 0 || inked.top() == 0 || inked.right() == picture.width() - 1 ||
                             inked.bottom() == picture.height() - 1))
        return std::nullopt;
    return inked;
}

/// Draws `glyph` of `font` with `pen` as the window's painter would at a place whose fraction of a
/// pixel is `phase`, once over `under` and once in white over black (where every pixel its alpha map
/// covers at all comes out other than black), and keeps in `sprite` what it drew.
void draw_glyph_sprite(GlyphSprite& sprite, const QRawFont& font, quint32 glyph, const QPointF& phase, const QPen& pen,
                       QRgb under, QImage::Format format, QPainter::RenderHints hints) {
    sprite.fit = false;
    constexpr int margin = 3;
    const QRectF bounds = font.boundingRect(glyph);
    // The glyph's place in the pictures: whole pixels, plus the fraction, which stays exact.
    const QPoint origin(margin + std::max(0, qCeil(-bounds.left())), margin + std::max(0, qCeil(-bounds.top())));
    const QSize size(origin.x() + std::max(0, qCeil(bounds.right())) + margin + 1,
                     origin.y() + std::max(0, qCeil(bounds.bottom())) + margin + 1);
    // A glyph far larger than the table's letters (from a font's odd bounds) is drawn by the painter.
    if (size.width() > MOST_GLYPH_SIZE || size.height() > MOST_GLYPH_SIZE) return;
    QImage over(size, format);
    QImage mask(size, format);
    if (over.isNull() || over.depth() != 32) return;
    over.fill(under);
    mask.fill(Qt::black);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(origin.x() + phase.x(), origin.y() + phase.y())});
    QPen white(pen);
    white.setColor(Qt::white);
    for (auto [picture, glyph_pen] : {std::pair{&over, &pen}, std::pair<QImage*, const QPen*>{&mask, &white}}) {
        QPainter painter(picture);
        painter.setRenderHints(hints);
        painter.setPen(*glyph_pen);
        painter.setBrush(QBrush());
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    const std::optional<QRect> box = inked_inside(mask);
    if (!box) return;
    const quint32 black = reinterpret_cast<const quint32*>(mask.constScanLine(0))[0];
    sprite.fit = true;
    sprite.box = box->translated(-origin);
    sprite.pixels.clear();
    sprite.touched.clear();
    for (int y = box->top(); y <= box->bottom(); ++y) {
        const auto* mask_line = reinterpret_cast<const quint32*>(mask.constScanLine(y));
        const auto* over_line = reinterpret_cast<const quint32*>(over.constScanLine(y));
        for (int x = box->left(); x <= box->right(); ++x) {
            sprite.pixels.push_back(over_line[x]);
            sprite.touched.push_back(mask_line[x] != black ? 1 : 0);
        }
    }
}

/// A picture in the window's format that a cell is put together in, per thread.
QImage& cell_canvas(QImage::Format format, QSize at_least) {
    thread_local QImage canvas;
    if (canvas.format() != format || canvas.width() < at_least.width() || canvas.height() < at_least.height())
        canvas = QImage(at_least.expandedTo(QSize(1024, 48)), format);
    return canvas;
}

/// The largest cell that is put together from its glyphs.
constexpr QSize MOST_PUT_TOGETHER(4096, 256);

/// A cell put together: the rectangle of the window that its glyphs touch (none for no glyphs), and
/// the picture whose top-left holds what they put there.
struct PutTogether {
    QRect inked;
    const QImage* canvas = nullptr;
    QRect source() const { return {QPoint(0, 0), inked.size()}; }
};

/// Puts `runs`, whose lines start at `origin` in the item whose painter's transform is `device` (a
/// translation), together over `under` in a picture of the window's format, from the glyphs as drawn
/// over that colour before: exactly what the painter blends there, pixel for pixel, as long as the
/// window holds only that colour there. Where a glyph touches a pixel that another already changed,
/// whose blending only the painter knows, or one lies left of or above the window, nothing is put
/// together.
std::optional<PutTogether> put_together(const QList<QGlyphRun>& runs, const QPointF& origin, const QTransform& device,
                                        const QPen& pen, QRgb under, QImage::Format format, QPainter::RenderHints hints) {
    // The formats whose pixels are the colours' own 32-bit values.
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32)
        return std::nullopt;
    // Each glyph with its place in the window, held while later glyphs are drawn into the cache.
    thread_local std::vector<std::pair<std::shared_ptr<const GlyphSprite>, QPoint>> placed;
    placed.clear();
    QRect inked;
    auto& cache = glyph_cache();
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> places = run.positions();
        for (qsizetype i = 0; i < std::min(glyphs.size(), places.size()); ++i) {
            // Where the painter places the glyph, worked out as it does: its place on the line, moved
            // to the line's start, then by the painter's transform.
            const QPointF at = device.map(origin + places[i]);
            if (at.x() < 0 || at.y() < 0) return std::nullopt;
            const QPoint whole(qFloor(at.x()), qFloor(at.y()));
            const QPointF phase(at.x() - whole.x(), at.y() - whole.y());
            GlyphKey key{font, glyphs[i], {std::bit_cast<quint64>(phase.x()), std::bit_cast<quint64>(phase.y())},
                         {pen.color().rgba(), under, static_cast<int>(format), static_cast<int>(hints.toInt())}};
            std::shared_ptr<const GlyphSprite> sprite;
            if (const auto* known = cache.object(key)) {
                sprite = *known;
            } else {
                auto drawn = std::make_shared<GlyphSprite>();
                draw_glyph_sprite(*drawn, font, glyphs[i], phase, pen, under, format, hints);
                sprite = drawn;
                const qsizetype cost = GLYPH_COST + static_cast<qsizetype>(drawn->pixels.size() * 5);
                cache.insert(std::move(key), new std::shared_ptr<const GlyphSprite>(std::move(drawn)), cost);
            }
            if (!sprite->fit) return std::nullopt;
            if (sprite->box.isEmpty()) continue;
            const QRect box = sprite->box.translated(whole);
            inked |= box;
            placed.emplace_back(std::move(sprite), box.topLeft());
        }
    }
    if (inked.isEmpty()) return PutTogether{};
    if (inked.width() > MOST_PUT_TOGETHER.width() || inked.height() > MOST_PUT_TOGETHER.height()) return std::nullopt;
    QImage& canvas = cell_canvas(format, inked.size());
    uchar* const bits = canvas.bits();
    const qsizetype stride = canvas.bytesPerLine();
    for (int y = 0; y < inked.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(bits + y * stride);
        std::fill(line, line + inked.width(), under);
    }
    for (const auto& [sprite, top_left] : placed) {
        const QPoint in_canvas = top_left - inked.topLeft();
        const int width = sprite->box.width();
        const quint32* pixels = sprite->pixels.data();
        const quint8* touched = sprite->touched.data();
        for (int y = 0; y < sprite->box.height(); ++y, pixels += width, touched += width) {
            auto* line = reinterpret_cast<quint32*>(bits + (in_canvas.y() + y) * stride) + in_canvas.x();
            for (int x = 0; x < width; ++x) {
                if (!touched[x]) continue;
                if (line[x] != under) return std::nullopt;
                line[x] = pixels[x];
            }
        }
    }
    return PutTogether{inked, &canvas};
}

/// Draws `cell` with `pen` over `under` as the window's painter would at the item's fraction of a
/// pixel `phase`, in a picture of the window's format, and keeps in `sprite` what it drew there. A
/// cell whose glyphs reach the picture's edge (a glyph far past the margin) is never kept.
void draw_sprite(Sprite& sprite, const TableCellTexts::Shaped& cell, const QPointF& origin, const QPointF& phase,
                 const QPen& pen, const QColor& under, QImage::Format format, QPainter::RenderHints hints) {
    sprite.state = Sprite::State::Unfit;
    const QRect area = cell.ink.translated(origin + phase).toAlignedRect().adjusted(-1, -1, 1, 1);
    QImage canvas(area.size(), format);
    if (canvas.isNull() || canvas.depth() != 32) return;
    canvas.fill(under);
    QPainter painter(&canvas);
    painter.setRenderHints(hints);
    painter.setTransform(QTransform::fromTranslate(phase.x() - area.left(), phase.y() - area.top()));
    painter.setPen(pen);
    painter.setBrush(QBrush());
    for (const QGlyphRun& run : cell.runs) painter.drawGlyphRun(origin, run);
    painter.end();
    const std::optional<QRect> inked = inked_inside(canvas);
    if (!inked) return;
    sprite.state = Sprite::State::Drawn;
    if (inked->isEmpty()) return;
    sprite.pixels = canvas.copy(*inked);
    sprite.at = area.topLeft() + inked->topLeft();
}

/// Draws a row's background fill, when it has one, and its cells' glyphs over it with the software
/// renderer's painter, in the item's coordinates. The glyphs are drawn in the order and at the places
/// the cells' text elements would draw them, so the pixels are the same. (The font has no underline
/// or other decoration, the one thing a run's own position would place.)
///
/// Over one known colour (an opaque fill, or the backdrop of a row without one) a cell drawn the same
/// way before is copied from the pixels the painter drew for it then: blending a cell's glyphs costs
/// most of a table frame, and a table's platforms, years, stores and names repeat from row to row.
///
/// A node stays with its row while the list hands the row other games, so it keeps its list of cells
/// and its pens from one game to the next: a row shown anew then allocates nothing for them.
class CellTextsNode : public QSGRenderNode {
    /// One cell with glyphs: its shaped text, where its line starts in the item, and its colour.
    struct Cell {
        std::shared_ptr<const TableCellTexts::Shaped> shaped;
        QPointF origin;
        QColor color;
    };

public:
    explicit CellTextsNode(QQuickWindow* window) : window_(window) {}

    /// Starts the row's cells again.
    void begin() { cells_.clear(); }

    /// Adds `cell`, whose line starts at `origin` in the item, in `color`.
    void add_cell(const std::shared_ptr<const TableCellTexts::Shaped>& cell, const QPointF& origin, const QColor& color) {
        if (!cell->runs.isEmpty()) cells_.push_back({cell, origin, color});
    }

    /// Ends the row's cells: `fill` (the row's area) is drawn in `fill_color` first; it is the node's
    /// whole area when the node is opaque. `under` is the one colour the row's texts lie over inside
    /// the row, when that is known: the opaque fill's, or the backdrop under a row without one.
    void end(const QRectF& bounds, const QRectF& fill, const QColor& fill_color, const QColor& under) {
        bounds_ = bounds;
        fill_ = fill;
        fill_color_ = fill_color;
        under_ = under;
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
        const bool copies = under_.isValid() && transform.type() <= QTransform::TxTranslate && painter->opacity() == 1.0 &&
                            painter->compositionMode() == QPainter::CompositionMode_SourceOver &&
                            painter->device() != nullptr && painter->device()->devType() == QInternal::Image &&
                            painter->deviceTransform() == transform;
        if (copies) return draw_cells_over(painter, transform);
        if (painter->deviceTransform().type() > QTransform::TxTranslate) {
            for (const Cell& cell : cells_) draw_glyphs_in_boxes(painter, cell, transform);
            return;
        }
        for (const Cell& cell : cells_) draw_glyphs(painter, cell);
    }

    void releaseResources() override {}
    StateFlags changedStates() const override { return {}; }
    // Opaque, it hides what lies under it, which the renderer then leaves undrawn.
    RenderingFlags flags() const override { return opaque_ ? BoundedRectRendering | OpaqueRendering : BoundedRectRendering; }
    QRectF rect() const override { return bounds_; }

private:
    /// Draws `cell` with its glyphs; the pen it drew them with.
    const QPen& draw_glyphs(QPainter* painter, const Cell& cell) {
        const QPen& pen = pen_for(cell.color);
        painter->setPen(pen);
        for (const QGlyphRun& run : cell.shaped->runs) painter->drawGlyphRun(cell.origin, run);
        return pen;
    }

    /// Draws `cell` as a text element draws it where the window's pixels are not the logical ones
    /// (a scale factor): each run only inside its letters' box widened to whole logical pixels, the
    /// clip the renderer gives a text element's glyphs. The painter draws the letters from the font at
    /// the scaled size, whose pictures may reach a fraction of a pixel past that box; the box's edge at
    /// a fractional scale lies inside a pixel of the window, whose share outside it stays undrawn.
    void draw_glyphs_in_boxes(QPainter* painter, const Cell& cell, const QTransform& transform) {
        painter->setPen(pen_for(cell.color));
        const TableCellTexts::Shaped& shaped = *cell.shaped;
        for (qsizetype i = 0; i < shaped.runs.size(); ++i) {
            const QRectF box = transform.mapRect(shaped.boxes.value(i).translated(cell.origin));
            painter->save();
            // The clip is in logical coordinates of the window, as the transform maps to.
            painter->resetTransform();
            painter->setClipRect(QRect(QPoint(qFloor(box.left()), qFloor(box.top())), QPoint(qCeil(box.right()) - 1, qCeil(box.bottom()) - 1)),
                                 Qt::IntersectClip);
            painter->setTransform(transform);
            painter->drawGlyphRun(cell.origin, shaped.runs[i]);
            painter->restore();
        }
    }

    /// Draws the cells over the one colour under them, into a picture at a whole-pixel scale without
    /// opacity: each copied from what the painter drew for it before where it was drawn the same way,
    /// else put together from its glyphs as the painter blended each over that colour before (a
    /// title, seldom drawn twice, is made of letters drawn many times), else with its glyphs. A copy
    /// of either kind is opaque, so it covers what lies under its rectangle: a cell is
    /// copied only where its rectangle lies in the window's pixels wholly inside the row (a row's edge
    /// at a fraction of a pixel shares its pixel with the next row) and every cell before it inks
    /// nothing from the rectangle's left on, so that it covers only that colour. A cell drawn after
    /// one that was copied blends over the copied pixels, which are what the painter drew there.
    void draw_cells_over(QPainter* painter, const QTransform& transform) {
        const QImage::Format format = static_cast<const QImage*>(painter->device())->format();
        const QPoint whole(qFloor(transform.dx()), qFloor(transform.dy()));
        const QPointF phase(transform.dx() - whole.x(), transform.dy() - whole.y());
        const QRectF row = transform.mapRect(fill_);
        const QRect inside(QPoint(qCeil(row.left()), qCeil(row.top())), QPoint(qFloor(row.right()) - 1, qFloor(row.bottom()) - 1));
        const int hints = static_cast<int>(painter->renderHints().toInt());
        auto& cache = sprite_cache();
        // How far right in the window the cells drawn so far may have inked.
        int reach = std::numeric_limits<int>::min();
        bool moved = true;
        // Copies `source` of `pixels` to `to` in the window, when that covers only the colour under the cells.
        const auto copied = [&](const QImage& pixels, const QRect& source, const QPoint& to) {
            const QRect area(to, source.size());
            if (area.left() < reach || !inside.contains(area)) return false;
            if (moved) painter->resetTransform();
            moved = false;
            // A whole picture takes the painter's shorter way.
            if (source == pixels.rect()) painter->drawImage(to, pixels);
            else painter->drawImage(to, pixels, source);
            reach = std::max(reach, area.right() + 1);
            return true;
        };
        for (const Cell& cell : cells_) {
            const SpriteKey key{cell.shaped->serial, {cell.origin.x(), cell.origin.y(), phase.x(), phase.y()},
                                {cell.color.rgba(), under_.rgba(), static_cast<int>(format), hints}};
            Sprite* sprite = cache.object(key);
            if (sprite != nullptr && sprite->state == Sprite::State::Drawn &&
                (sprite->pixels.isNull() || copied(sprite->pixels, sprite->pixels.rect(), whole + sprite->at)))
                continue;
            // Not kept yet: put together from its glyphs as drawn before, or drawn from them.
            const QPen& pen = pen_for(cell.color);
            // What is drawn now is kept when the cell was seen drawn the same way just before.
            auto kept = sprite == nullptr && seen_before(key) ? std::make_unique<Sprite>() : nullptr;
            const auto together =
                put_together(cell.shaped->runs, cell.origin, transform, pen, under_.rgba(), format, painter->renderHints());
            if (together && (together->inked.isEmpty() || copied(*together->canvas, together->source(), together->inked.topLeft()))) {
                if (kept) {
                    kept->state = Sprite::State::Drawn;
                    if (!together->inked.isEmpty()) kept->pixels = together->canvas->copy(together->source());
                    kept->at = together->inked.topLeft() - whole;
                }
            } else {
                if (!moved) painter->setTransform(transform);
                moved = true;
                draw_glyphs(painter, cell);
                reach = std::max(reach, qCeil(transform.dx() + cell.origin.x() + cell.shaped->ink.right()));
                if (kept) draw_sprite(*kept, *cell.shaped, cell.origin, phase, pen, under_, format, painter->renderHints());
            }
            if (!kept) continue;
            const qsizetype cost = SPRITE_COST + kept->pixels.sizeInBytes();
            cache.insert(key, kept.release(), cost);
        }
    }

    /// Whether a cell drawn the same way as `key` was seen just before; it is remembered otherwise.
    static bool seen_before(const SpriteKey& key) {
        const size_t hash = qHash(key);
        size_t& seen = seen_once()[hash % SEEN_SLOTS];
        if (seen == hash) return true;
        seen = hash;
        return false;
    }
    /// The pen of `color`: a row's cells come in a few colours, whose pens are kept.
    const QPen& pen_for(const QColor& color) {
        for (const auto& [known, pen] : pens_)
            if (known == color) return pen;
        if (pens_.size() == MAX_PENS) pens_.erase(pens_.begin());
        return pens_.emplace_back(color, QPen(color)).second;
    }

    static constexpr std::size_t MAX_PENS = 6;

    QQuickWindow* window_;
    std::vector<Cell> cells_;
    std::vector<std::pair<QColor, QPen>> pens_;
    QRectF bounds_;
    QRectF fill_;
    QColor fill_color_{Qt::transparent};
    QColor under_;
    bool opaque_ = false;
};

}  // namespace

TableCellTexts::TableCellTexts(QQuickItem* parent) : QQuickItem(parent), widths_(CELLS, 0.0) {
    setFlag(ItemHasContents, true);
    font_ = table_font();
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
    shape_before_drawing();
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
        const bool opaque_under = backdrop_.isValid() && backdrop_.alpha() == 255;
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

std::shared_ptr<const TableCellTexts::PreparedTitles> TableCellTexts::prepare_titles(const std::vector<storage::GameRow>& rows) {
    // Without the interface's application object there is no font to lay the titles out in.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    auto prepared = std::make_shared<PreparedTitles>();
    const QFont font = table_font();
    const QRawFont own = QRawFont::fromFont(font);
    prepared->lines.reserve(rows.size());
    for (const storage::GameRow& row : rows) {
        const QString title = QString::fromStdString(row.title);
        if (title.isEmpty()) continue;
        const LineLayout layout(title, font, std::numeric_limits<int>::max() / 256.0, false);
        auto line = std::make_shared<PreparedLine>();
        line->font = font;
        line->natural_width = layout.line.naturalTextWidth();
        line->line_height = layout.line.height();
        bool own_font = true;
        for (const QGlyphRun& run : layout.line.glyphRuns()) {
            if (run.rawFont() != own) own_font = false;
            line->runs.push_back({run.glyphIndexes(), run.positions(), run.boundingRect(), run.flags()});
        }
        if (own_font) prepared->lines.emplace_back(title, std::move(line));
    }
    return prepared;
}

void TableCellTexts::keep_prepared_titles(const std::shared_ptr<const PreparedTitles>& titles) {
    if (!titles) return;
    PreparedStore& store = prepared_store();
    for (const auto& [text, line] : titles->lines) {
        const bool added = !store.by_text.contains(text);
        store.by_text.insert(text, line);
        if (!added) continue;
        store.order.push_back(text);
        if (store.order.size() > static_cast<std::size_t>(MOST_PREPARED)) {
            store.by_text.remove(store.order.front());
            store.order.pop_front();
        }
    }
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
    shape_before_drawing();
    update();
    Q_EMIT texts_changed();
    Q_EMIT shown_texts_changed();
}

void TableCellTexts::reshape() {
    for (auto& cell : shaped_) cell.reset();
    shape_before_drawing();
    update();
    Q_EMIT shown_texts_changed();
}

void TableCellTexts::shape_before_drawing() {
    if (painted_ && !software_) polish();
}

void TableCellTexts::updatePolish() {
    for (int i = 0; i < CELLS; ++i) shaped(i);
}

void TableCellTexts::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange || value.window == nullptr) return;
    // The window says how it draws from its construction on, before its first frame.
    const bool software = value.window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    if (software == software_) return;
    software_ = software;
    update_background();
    shape_before_drawing();
    update();
    Q_EMIT fills_background_changed();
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
    if (!painted_) {
        delete old_node;
        return nullptr;
    }
    if (!software) {
        std::array<GlyphCell, CELLS> cells;
        qreal at = 0;
        for (int i = 0; i < CELLS; ++i) {
            shaped(i);
            cells[i] = {shaped_[i], shaped_[i]->origin + QPointF(at, 0), colors_[i]};
            at += widths_.value(i);
        }
        return update_glyph_cells_node(old_node, *this, cells);
    }
    auto* node = static_cast<CellTextsNode*>(old_node);
    if (node == nullptr) node = new CellTextsNode(window());
    node->begin();
    qreal x = 0;
    qreal top = 0;
    for (int i = 0; i < CELLS; ++i) {
        const Shaped& cell = shaped(i);
        node->add_cell(shaped_[i], cell.origin + QPointF(x, 0), colors_[i]);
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
    // The colour under the texts is the fill's, or over a known backdrop that of the backdrop where
    // the row has no fill.
    QColor under;
    if (fills_background() && background_.alpha() == 255) under = background_;
    if (fills_background() && background_.alpha() == 0 && backdrop_.isValid() && backdrop_.alpha() == 255) under = backdrop_;
    node->end(QRectF(left, top, right - left, height() - 2 * top), row_area,
              fills_background() ? background_ : QColor(Qt::transparent), under);
    return node;
}

}  // namespace velto::ui
