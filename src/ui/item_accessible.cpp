// Where an item of Velto's own accessible interfaces stands in the tree and on screen, and their
// installation.
#include "ui/item_accessible.hpp"

#include "ui/choice_box_accessible.hpp"
#include "ui/dialog_accessible.hpp"
#include "ui/edit_field_accessible.hpp"

#include <QAccessible>
#include <QQuickWindow>

namespace velto::ui {

namespace {

// Whether one of Velto's own interfaces answers for the item: the marks that their factories read.
bool has_own_interface(const QQuickItem* item) {
    return item->property("velto_edit_field").toBool() || item->property("velto_choice_box").toBool() ||
           item->property("velto_dialog_open").isValid();
}

// An item that sends an accessibility event while it is built, as one that is hidden at once does,
// gets an interface then, from the factories installed at that time, and keeps it.
void drop_toolkit_interfaces(QQuickItem* item) {
    if (has_own_interface(item)) {
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(item);
        if (made != nullptr && dynamic_cast<ItemAccessible*>(made) == nullptr)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    for (QQuickItem* child : item->childItems()) drop_toolkit_interfaces(child);
}

}  // namespace

QWindow* ItemAccessible::window() const { return item() != nullptr ? item()->window() : nullptr; }

QAccessibleInterface* ItemAccessible::parent() const {
    for (QQuickItem* up = item() != nullptr ? item()->parentItem() : nullptr; up != nullptr; up = up->parentItem())
        if (QAccessibleInterface* found = accessible_interface(up)) return found;
    return window() != nullptr ? QAccessible::queryAccessibleInterface(window()) : nullptr;
}

QRect ItemAccessible::rect() const {
    const QQuickItem* it = item();
    if (it == nullptr || it->window() == nullptr) return {};
    const QRectF scene = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
    const QPoint origin = it->window()->mapToGlobal(scene.topLeft().toPoint());
    return {origin, scene.size().toSize()};
}

QAccessible::State ItemAccessible::item_state() const {
    QAccessible::State s;
    const QQuickItem* it = item();
    if (it == nullptr) {
        s.invalid = true;
        return s;
    }
    s.invisible = !it->isVisible();
    s.disabled = !it->isEnabled();
    s.focused = it->hasActiveFocus();
    return s;
}

QString ItemAccessible::attached_text(const char* property) const {
    const QObject* attached = item() != nullptr ? accessible_attached(item()) : nullptr;
    return attached != nullptr ? attached->property(property).toString() : QString();
}

const QObject* accessible_attached(const QQuickItem* item) {
    // QML makes an item's attached object its child; it is looked up rather than asked for, which
    // would make one and so make the item accessible.
    for (const QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached")) return child;
    return nullptr;
}


QAccessibleInterface* accessible_interface(QQuickItem* item) {
    // The toolkit keeps the interface of an item that was ignored after it had one; it leaves such
    // an item out of the tree, and so does this. Velto's own interfaces answer for their items.
    if (!has_own_interface(item)) {
        const QObject* attached = accessible_attached(item);
        if (attached == nullptr || attached->property("ignored").toBool()) return nullptr;
    }
    return QAccessible::queryAccessibleInterface(item);
}

void install_accessible_interfaces(QQuickItem* root) {
    static const bool installed = [] {
        // The factory installed last is asked first, so each of these comes before the toolkit's.
        QAccessible::installFactory(&edit_field_accessible);
        QAccessible::installFactory(&choice_box_accessible);
        QAccessible::installFactory(&dialog_accessible);
        return true;
    }();
    (void)installed;
    if (root != nullptr) drop_toolkit_interfaces(root);
}

QAccessibleInterface* accessible_at_or_under(QQuickItem* item) {
    if (item == nullptr) return nullptr;
    if (QAccessibleInterface* own = accessible_interface(item)) return own;
    for (QQuickItem* child : item->childItems())
        if (QAccessibleInterface* found = accessible_at_or_under(child)) return found;
    return nullptr;
}

}  // namespace velto::ui
