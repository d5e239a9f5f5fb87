// The accessibility focus event for an item.
#include "ui/accessible_focus.hpp"

#include <QAccessible>
#include <QQuickItem>

namespace velto::ui {

void AccessibleFocus::moved_to(QQuickItem* item) {
    if (item == nullptr) return;
    QAccessibleEvent event(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
    Q_EMIT focus_moved(item);
}

}  // namespace velto::ui
