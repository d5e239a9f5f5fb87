// The Manage table's cells as a graphics card draws them: each cell's shaped glyphs in Qt Quick's own
// text nodes, the nodes a one-line text element makes for the same glyphs, so that the cells look as
// text elements would while the row needs no layout of its own.
#pragma once

#include "ui/table_cell_texts.hpp"

#include <QColor>
#include <QPointF>

#include <array>
#include <memory>

class QQuickItem;
class QSGNode;

namespace velto::ui {

/// One cell to draw: its glyphs, where its line starts in the item, and its colour.
struct GlyphCell {
    std::shared_ptr<const TableCellTexts::Shaped> shaped;
    QPointF origin;
    QColor color;
};

/// The node of `owner` (made by this function before, or null) updated to draw `cells`; a cell whose
/// glyphs, place and colour are those it drew last keeps its nodes. On the render thread, from
/// `owner`'s updatePaintNode.
QSGNode* update_glyph_cells_node(QSGNode* old_node, QQuickItem& owner,
                                 const std::array<GlyphCell, TableCellTexts::CELLS>& cells);

}  // namespace velto::ui
