// The ground that Velto's own accessible interfaces share: an interface for one item of the window,
// placed in the tree under the nearest accessible item above it and on screen where the item is.
#pragma once

#include <QAccessibleObject>
#include <QQuickItem>
#include <QString>

namespace velto::ui {

class ItemAccessible : public QAccessibleObject {
public:
    explicit ItemAccessible(QQuickItem* item) : QAccessibleObject(item) {}

    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QRect rect() const override;

    // An element of its own, with no children, unless the interface says otherwise.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

protected:
    QQuickItem* item() const { return qobject_cast<QQuickItem*>(object()); }
    /// The state every item has: invalid once the item is gone, else whether it shows, takes input
    /// and holds the focus.
    QAccessible::State item_state() const;
    /// What the item's `Accessible` properties say: "name" or "description"; empty where unset.
    QString attached_text(const char* property) const;
};

/// Puts Velto's own accessible interfaces (the edit fields', the choice boxes' and the dialogs') in
/// front of the toolkit's, once per process and after the first window exists so that they come
/// before the toolkit's; and gives the items under `root` that have one of them their own in place
/// of any the toolkit made while the window was built.
void install_accessible_interfaces(QQuickItem* root);

/// The item's `Accessible` attached object, or null where the item has none.
const QObject* accessible_attached(const QQuickItem* item);

/// The accessible interface of `item` where the item shows in the accessible tree, else null.
QAccessibleInterface* accessible_interface(QQuickItem* item);

/// The accessible interface of `item`, or, where it has none, of the first item under it that has
/// one, in the order of the item tree; null when none has.
QAccessibleInterface* accessible_at_or_under(QQuickItem* item);

}  // namespace velto::ui
