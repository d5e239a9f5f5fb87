// The row window of the overlay cards.
#include "screens/row_window.hpp"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace velto::screens {

std::uint64_t rows_in_card(const RowColumn& column, double card_height, double padding, double top_height,
                           double bottom_height) {
    // Between the paddings: the top text, a gap, the rows with their gaps, a gap, the spacer, a gap, the bottom text.
    const double free = card_height - 2 * padding - top_height - bottom_height - 3 * column.gap;
    const double fit = std::floor((free + column.gap) / (column.row_height + column.gap));
    if (!(fit >= 1)) return 1;
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(fit), column.most);
}

std::uint64_t first_row_around(std::uint64_t focus, std::uint64_t count, std::uint64_t shown, std::uint64_t lead) {
    shown = std::max<std::uint64_t>(shown, 1);
    lead = std::min(lead, (shown - 1) / 2);
    const std::uint64_t from_focus = focus > lead ? focus - lead : 0;
    const std::uint64_t last_start = count > shown ? count - shown : 0;
    return std::min(from_focus, last_start);
}

namespace {

QFont font_of(int pixels, bool bold) {
    QFont font;
    font.setPixelSize(pixels);
    if (bold) font.setWeight(QFont::Bold);
    return font;
}

}  // namespace

double text_line_height(int pixels, bool bold) { return std::ceil(QFontMetricsF(font_of(pixels, bold)).height()); }

double wrapped_text_height(const QString& text, int pixels, bool bold, double width) {
    if (text.isEmpty()) return 0;
    const QRectF box = QFontMetricsF(font_of(pixels, bold)).boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6), Qt::TextWordWrap, text);
    return std::ceil(box.height());
}

}  // namespace velto::screens
