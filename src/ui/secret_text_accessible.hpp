// What assistive technology learns of a secret text field: its role, label and state, never its
// text. A text field marks itself secret with a `velto_secret` property that is true.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

namespace velto::ui {

/// The secret fields' interface for `object`, or null for anything else; a factory for QAccessible.
QAccessibleInterface* secret_text_accessible(const QString& class_name, QObject* object);

}  // namespace velto::ui
