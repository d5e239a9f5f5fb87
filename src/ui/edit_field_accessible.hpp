// What assistive technology may do with a text field that a person types into, one-line or
// multi-line: read its text, move its cursor and selection, and set its text, which then does what
// typing it does. A text field marks itself so with a `velto_edit_field` property that is true; one
// that also has a true `velto_secret` property is a secret field, whose text is told only as the
// mask characters that the screen shows.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

namespace velto::ui {

/// The edit fields' interface for `object`, or null for anything else; a factory for QAccessible.
QAccessibleInterface* edit_field_accessible(const QString& class_name, QObject* object);

}  // namespace velto::ui
