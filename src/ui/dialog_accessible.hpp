// What assistive technology sees of a dialog that stays in the window's tree while it is closed:
// nothing inside it until it opens, and, while it is open, the element that the keys or the
// controller are on as its focus. The dialog's root item marks itself with a `velto_dialog_open`
// property, true while the dialog is open, and names that element in `velto_focus_item`.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

namespace velto::ui {

/// The dialogs' interface for `object`, or null for anything else; a factory for QAccessible.
QAccessibleInterface* dialog_accessible(const QString& class_name, QObject* object);

}  // namespace velto::ui
