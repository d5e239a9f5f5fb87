// What assistive technology may do with a one-line text field that a person types into: read its
// text, move its cursor and selection, and set its text, which then does what typing it does. A
// text field marks itself so with a `velto_edit_field` property that is true.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

namespace velto::ui {

/// The edit fields' interface for `object`, or null for anything else; a factory for QAccessible.
QAccessibleInterface* edit_field_accessible(const QString& class_name, QObject* object);

}  // namespace velto::ui
