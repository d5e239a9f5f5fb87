// The main view's spoken texts.
#include "ui/view_texts.hpp"

namespace velto::ui {

namespace {

// Row `i` of `rows`, or null when there is none.
template <class Row>
const Row* row_at(const QList<Row>& rows, qint64 i) {
    // The result points into `rows`, so it holds only while that list lives unchanged. Callers
    // subtract a first row from `i`, which can make it negative; that is refused before the list
    // is indexed.
    return i >= 0 && i < rows.size() ? &rows[i] : nullptr;
}

}  // namespace

QString menu_description(const QList<MenuRow>& rows, int index, int first_row) {
    // Widened before the subtraction so that it cannot overflow an int. With `first_row` 5, index
    // 7 reads `rows[2]`, and index 4 gives -1 and so an empty text.
    const MenuRow* row = row_at(rows, qint64(index) - first_row);
    if (row == nullptr) return {};
    return row->value.isEmpty() ? row->label : row->label + QStringLiteral(": ") + row->value;
}

QString keyboard_description(const QString& prompt, const QString& typed, const QList<KeyboardKey>& keys,
                             int key_index) {
    const KeyboardKey* key = row_at(keys, key_index);
    return (prompt.isEmpty() ? QStringLiteral("Search: ") : prompt + QStringLiteral(": ")) +
           (typed.isEmpty() ? QStringLiteral("empty") : typed) + QStringLiteral(". Key ") +
           (key != nullptr ? key->label : QString()) + QStringLiteral(". A types, B deletes, X adds a space, Y finishes.");
}

QString cover_picker_description(int choice_count, int index, const QString& status) {
    if (choice_count <= 0) return status;
    // `status` is added after both numbers are filled in, so a "%1" inside it stays as written.
    return QStringLiteral("Cover %1 of %2. ").arg(qint64(index) + 1).arg(choice_count) + status;
}

QString details_description(const QList<TextRow>& actions, int index, const QString& status) {
    const TextRow* action = row_at(actions, index);
    return (action != nullptr ? action->text : QString()) +
           QStringLiteral(" button. Left and right choose, Enter or A presses. ") + status;
}

QString found_description(const QList<FoundProgram>& rows, int index, int first_row, int count,
                          const QString& add_label) {
    // Tested before the row lookup and against the whole list's count, so the Add line is
    // recognised however far the list is scrolled.
    if (index >= count) return add_label;
    const FoundProgram* row = row_at(rows, qint64(index) - first_row);
    const bool ticked = row != nullptr && row->ticked;
    return (row != nullptr ? row->name : QString()) +
           (ticked ? QStringLiteral(", ticked") : QStringLiteral(", not ticked"));
}

QString home_row_announcement(const QList<GameTile>& recent, int focus) {
    const GameTile* card = row_at(recent, focus);
    if (card == nullptr) return {};
    // The placeholders are filled in this last piece alone, which keeps percent signs in the
    // card's label intact. Focus 0 of three cards ends in ", 1 of 3".
    return QStringLiteral("Continue playing, ") + card->accessible_label +
           QStringLiteral(", %1 of %2").arg(qint64(focus) + 1).arg(recent.size());
}

}  // namespace velto::ui
