// The Manage table's cells as a graphics card draws them: the shaped glyphs of a row's cells in Qt
// Quick's own glyph nodes, the nodes a one-line text element makes for the same glyphs, so that the
// cells look as text elements would while the row needs no layout of its own.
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

/// The node of `owner` (made by this function before, or null) updated to draw `cells`: one glyph node
/// for the glyphs of each font and colour, kept while the row shows other games; a row whose cells
/// are those it drew last is left as it is. On the render thread, from `owner`'s updatePaintNode.
QSGNode* update_glyph_cells_node(QSGNode* old_node, QQuickItem& owner,
                                 const std::array<GlyphCell, TableCellTexts::CELLS>& cells);

}  // namespace velto::ui
