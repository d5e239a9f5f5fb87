// The window of rows that an overlay card shows of a longer list: how many fixed-height rows fit
// between the card's top and bottom texts, which row comes first around the focus, and the height
// a text takes in the card.
#pragma once

#include <QString>

#include <cstdint>

namespace velto::screens {

/// A column of fixed rows in a card: the rows' height and the gap between every two cells.
struct RowColumn {
    double row_height = 0;
    double gap = 0;
    std::uint64_t most = 1;  ///< the most rows the card ever shows
};

/// How many rows fit in a card of `card_height` with `padding` above and below, a text of
/// `top_height` over the rows and `bottom_height` under them, a spacer between the rows and the
/// bottom text, and `column.gap` between every two cells; at least 1, at most `column.most`.
std::uint64_t rows_in_card(const RowColumn& column, double card_height, double padding, double top_height,
                           double bottom_height);

/// The first row shown of `count` rows with row `focus` focused when `shown` fit: the focus stands
/// `lead` rows below the first (fewer when fewer fit) while the list can scroll, and the window
/// stops at both ends.
std::uint64_t first_row_around(std::uint64_t focus, std::uint64_t count, std::uint64_t shown, std::uint64_t lead);

/// The height of one line in a font of `pixels` (bold or not), rounded up to a whole pixel.
double text_line_height(int pixels, bool bold);

/// The height of `text` in a font of `pixels` (bold or not), wrapped at word boundaries to `width`,
/// rounded up to a whole pixel.
double wrapped_text_height(const QString& text, int pixels, bool bold, double width);

}  // namespace velto::screens
