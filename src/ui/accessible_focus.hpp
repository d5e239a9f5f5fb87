// Telling assistive technology that the focus moved to an item: the selected game of the grid, which
// has the selection while the keyboard focus stays with the grid's key scope, and the settings' tab
// or row that the keys or the controller are on while the focus stays with the dialog's key scope.
#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velto::ui {

class AccessibleFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AccessibleFocus(QObject* parent = nullptr) : QObject(parent) {}

    /// Sends the focus event for `item`, or for the first accessible item in it, so that a screen
    /// reader announces it, and reports the move.
    Q_INVOKABLE void moved_to(QQuickItem* item);

    /// Makes `item` a new element for assistive technology, as an overlay's focus holder is for each
    /// menu or game it shows under a name of its own; where the item holds the focus, the focus event
    /// names the new element.
    Q_INVOKABLE void renamed(QQuickItem* item);

    /// Tells assistive technology that `item`'s list opened or shut, so that a screen reader hears a
    /// choice box expand and collapse, as its state then says.
    Q_INVOKABLE void expanded_changed(QQuickItem* item);

Q_SIGNALS:
    /// The item that the focus event names, on every move, also while no assistive technology
    /// listens and the event goes nowhere (offscreen, for one).
    void focus_moved(QQuickItem* item);
    /// The item whose expanded state was told, likewise on every change.
    void expanded_told(QQuickItem* item);
};

}  // namespace velto::ui
