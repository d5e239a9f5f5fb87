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

// A bridge keeps the names it has read of an element and hears that one changed only where its
// listener asked for name changes; one that listens for the focus alone would tell the next menu
// under the last one's name. An element it has never met it reads afresh, and the toolkit makes a
// new one, under a new identity, for an item whose interface is gone.
void AccessibleFocus::renamed(QQuickItem* item) {
    if (item == nullptr) return;
    if (QAccessibleInterface* known = accessible_interface(item))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    if (item->hasActiveFocus()) moved_to(item);
}

void AccessibleFocus::expanded_changed(QQuickItem* item) {
    if (item == nullptr) return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
    Q_EMIT expanded_told(item);
}

}  // namespace velto::ui
