// The Manage table's cells drawn in Qt Quick's text nodes, one per cell, rebuilt only where a cell changed.
#include "ui/table_cell_glyph_nodes.hpp"

#include <QSGNode>
#include <QtQuick/private/qquicktextnode_p.h>

#include <cstdint>

namespace velto::ui {
namespace {

/// A row's cells, each in a text node of its own that keeps what it draws until the cell changes:
/// a scroll that hands a row another game mostly changes its title and leaves the shorter columns.
class GlyphCellsNode : public QSGNode {
public:
    struct Drawn {
        QQuickTextNode* node = nullptr;
        std::uint64_t serial = 0;
        QPointF origin;
        QRgb color = 0;
        bool empty = true;
    };
    std::array<Drawn, TableCellTexts::CELLS> cells;
};

}  // namespace

QSGNode* update_glyph_cells_node(QSGNode* old_node, QQuickItem& owner, const std::array<GlyphCell, TableCellTexts::CELLS>& cells) {
    auto* node = static_cast<GlyphCellsNode*>(old_node);
    if (node == nullptr) node = new GlyphCellsNode;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const GlyphCell& cell = cells[i];
        GlyphCellsNode::Drawn& drawn = node->cells[i];
        const bool empty = !cell.shaped || cell.shaped->runs.isEmpty();
        if (empty && drawn.empty) continue;
        const std::uint64_t serial = empty ? 0 : cell.shaped->serial;
        if (!empty && !drawn.empty && drawn.serial == serial && drawn.origin == cell.origin && drawn.color == cell.color.rgba())
            continue;
        if (drawn.node == nullptr) {
            drawn.node = new QQuickTextNode(&owner);
            node->appendChildNode(drawn.node);
        }
        drawn.node->deleteContent();
        if (!empty)
            for (const QGlyphRun& run : cell.shaped->runs) drawn.node->addGlyphs(cell.origin, run, cell.color);
        drawn = {drawn.node, serial, cell.origin, cell.color.rgba(), empty};
    }
    return node;
}

}  // namespace velto::ui
