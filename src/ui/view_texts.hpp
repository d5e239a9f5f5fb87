// What the main view says to assistive technology about its overlays and the Play home row: texts
// made from the window's values, with an index outside its rows giving an empty part.
#pragma once

#include "ui/rows.hpp"

#include <QList>
#include <QString>

namespace velto::ui {

/// The focused menu row: its label, then ": " and its value when it has one. `index` counts over the
/// whole menu, `first_row` is the whole-menu index of the first row on screen.
QString menu_description(const QList<MenuRow>& rows, int index, int first_row);

/// What is typed (or "empty"), under the prompt (or "Search"), the focused key and how to type.
QString keyboard_description(const QString& prompt, const QString& typed, const QList<KeyboardKey>& keys,
                             int key_index);

/// "Cover 2 of 5. " and the status; the status alone while there are no candidates.
QString cover_picker_description(int choice_count, int index, const QString& status);

/// The focused action button, how to move and press, and the status line.
QString details_description(const QList<TextRow>& actions, int index, const QString& status);

/// The focused program and whether it is ticked, or the Add line's label once the focus is past the
/// programs. `index` counts over the whole list, `first_row` is that of the first row on screen.
QString found_description(const QList<FoundProgram>& rows, int index, int first_row, int count,
                          const QString& add_label);

/// "Continue playing, " the focused home card's summary and its position, or "" while no card of the
/// row has the focus.
QString home_row_announcement(const QList<GameTile>& recent, int focus);

}  // namespace velto::ui
