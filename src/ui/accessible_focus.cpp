// The accessibility focus event for an item.
#include "ui/accessible_focus.hpp"

#include "ui/item_accessible.hpp"

#include <QAccessible>
#include <QQuickItem>

namespace velto::ui {

void AccessibleFocus::moved_to(QQuickItem* item) {
    if (item == nullptr) return;
    // An item with no interface of its own, such as a settings row that holds a text field, is told
    // through the first accessible item in it.
    QAccessibleInterface* target = accessible_at_or_under(item);
    QQuickItem* told = item;
    if (target != nullptr) {
        if (auto* own = qobject_cast<QQuickItem*>(target->object())) told = own;
        QAccessibleEvent event(target, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
    Q_EMIT focus_moved(told);
}

}  // namespace velto::ui
