// What assistive technology may do with a choice box: hear its current entry, learn whether its
// list is open, and open it. A choice box marks itself so with a `velto_choice_box` property that is
// true.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

namespace velto::ui {

/// The choice boxes' interface for `object`, or null for anything else; a factory for QAccessible.
QAccessibleInterface* choice_box_accessible(const QString& class_name, QObject* object);

}  // namespace velto::ui
