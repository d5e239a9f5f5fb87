// The Manage table's cells drawn in Qt Quick's glyph nodes: the glyphs of a row's cells that share a
// font and a colour in one node, kept from frame to frame and handed the row's new glyphs in place.
#include "ui/table_cell_glyph_nodes.hpp"

#include <QGlyphRun>
#include <QRawFont>
#include <QSGNode>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qsgadaptationlayer_p.h>
#include <QtQuick/private/qsgcontext_p.h>
#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qrawfont_p.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velto::ui {
namespace {

/// The glyphs of one font in one colour, from every cell of the row that has them, placed in the
/// item's coordinates.
struct GlyphGroup {
    QRawFont font;
    QColor color;
    QList<quint32> indexes;
    QList<QPointF> positions;
};

/// A row's glyph nodes, one a group, in the order of the groups' first cells. A table row handed
/// another game mostly has the same groups (the title's colour, the other cells' colour), so its
/// nodes stay and take the new glyphs: the renderer then re-uploads the row's vertices but keeps
/// the scene's structure, where nodes removed and added would make it sort the whole scene again.
class GlyphCellsNode : public QSGNode {
public:
    struct Drawn {
        QSGGlyphNode* node = nullptr;
        QRawFont font;
        std::optional<QRgb> color;
    };
    std::vector<Drawn> groups;
    /// What the nodes draw: each cell's shaped serial, origin and colour.
    std::array<std::uint64_t, TableCellTexts::CELLS> serials{};
    std::array<QPointF, TableCellTexts::CELLS> origins{};
    std::array<QRgb, TableCellTexts::CELLS> colors{};
};

std::vector<GlyphGroup> group_glyphs(const std::array<GlyphCell, TableCellTexts::CELLS>& cells) {
    std::vector<GlyphGroup> groups;
    for (const GlyphCell& cell : cells) {
        if (!cell.shaped) continue;
        for (const QGlyphRun& run : cell.shaped->runs) {
            const QList<quint32> indexes = run.glyphIndexes();
            if (indexes.isEmpty()) continue;
            const QRawFont font = run.rawFont();
            auto group = std::ranges::find_if(groups, [&](const GlyphGroup& g) { return g.font == font && g.color == cell.color; });
            if (group == groups.end()) group = groups.insert(groups.end(), GlyphGroup{font, cell.color, {}, {}});
            group->indexes.append(indexes);
            for (const QPointF& at : run.positions()) group->positions.push_back(at + cell.origin);
        }
    }
    return groups;
}

/// A glyph node of the kind a text element makes for `font`: outlines drawn as distance fields where
/// the font's outlines can be trusted and scaled, the font's own bitmaps where not.
QSGGlyphNode* make_glyph_node(QQuickItem& owner, const QRawFont& font) {
    QFontEngine* engine = QRawFontPrivate::get(font)->fontEngine;
    const bool native = engine == nullptr || engine->hasUnreliableGlyphOutline() || !engine->isSmoothlyScalable;
    QSGRenderContext* context = QQuickItemPrivate::get(&owner)->sceneGraphRenderContext();
    QSGGlyphNode* node = context->sceneGraphContext()->createGlyphNode(context, native, -1);
    node->setOwnerElement(&owner);
    return node;
}

}  // namespace

QSGNode* update_glyph_cells_node(QSGNode* old_node, QQuickItem& owner, const std::array<GlyphCell, TableCellTexts::CELLS>& cells) {
    auto* node = static_cast<GlyphCellsNode*>(old_node);
    if (node == nullptr) node = new GlyphCellsNode;
    bool same = true;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const GlyphCell& cell = cells[i];
        const bool empty = !cell.shaped || cell.shaped->runs.isEmpty();
        const std::uint64_t serial = empty ? 0 : cell.shaped->serial;
        if (serial != node->serials[i] || (!empty && (cell.origin != node->origins[i] || cell.color.rgba() != node->colors[i])))
            same = false;
        node->serials[i] = serial;
        node->origins[i] = cell.origin;
        node->colors[i] = cell.color.rgba();
    }
    if (same) return node;
    const std::vector<GlyphGroup> groups = group_glyphs(cells);
    // Groups past the row's present ones go; the others keep their nodes, remade only for another font.
    while (node->groups.size() > groups.size()) {
        delete node->groups.back().node;
        node->groups.pop_back();
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const GlyphGroup& group = groups[i];
        const bool kept = i < node->groups.size() && node->groups[i].font == group.font;
        GlyphCellsNode::Drawn drawn = kept ? node->groups[i] : GlyphCellsNode::Drawn{make_glyph_node(owner, group.font), group.font, {}};
        QGlyphRun run;
        run.setRawFont(group.font);
        run.setGlyphIndexes(group.indexes);
        run.setPositions(group.positions);
        // The node places its glyphs from the line's top plus the font's ascent, as a text element's do.
        drawn.node->setGlyphs(QPointF(0, group.font.ascent()), run);
        if (drawn.color != group.color.rgba()) {
            drawn.node->setColor(group.color);
            drawn.color = group.color.rgba();
        }
        drawn.node->update();
        // A node joins the scene once it has its glyphs and its material, as the renderer reads both.
        if (kept) {
            node->groups[i] = drawn;
        } else if (i < node->groups.size()) {
            node->insertChildNodeBefore(drawn.node, node->groups[i].node);
            delete node->groups[i].node;
            node->groups[i] = drawn;
        } else {
            node->appendChildNode(drawn.node);
            node->groups.push_back(drawn);
        }
    }
    return node;
}

}  // namespace velto::ui
