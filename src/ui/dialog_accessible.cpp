// The dialogs' accessible interface. The toolkit's own lists an item's accessible children whether
// they show or not, so a closed dialog would still tell a screen reader its tabs and its page; this
// one lists them only while the dialog is open, in the order the toolkit lists them.
#include "ui/dialog_accessible.hpp"

#include "ui/item_accessible.hpp"

#include <QAccessible>
#include <QList>
#include <QQuickItem>

namespace velto::ui {

namespace {

// The accessible items under `item` that have no accessible item between them and it.
void accessible_children(QQuickItem* item, QList<QAccessibleInterface*>& out) {
    for (QQuickItem* child : item->childItems()) {
        if (QAccessibleInterface* found = accessible_interface(child)) {
            out.append(found);
        } else {
            accessible_children(child, out);
        }
    }
}

class DialogAccessible final : public ItemAccessible {
public:
    explicit DialogAccessible(QQuickItem* item) : ItemAccessible(item) {}

    QAccessibleInterface* child(int index) const override { return children().value(index, nullptr); }
    int childCount() const override { return static_cast<int>(children().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return static_cast<int>(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* focusChild() const override {
        if (!open()) return nullptr;
        return accessible_at_or_under(item()->property("velto_focus_item").value<QQuickItem*>());
    }

    QAccessible::Role role() const override { return QAccessible::Grouping; }

    QAccessible::State state() const override {
        QAccessible::State s = item_state();
        if (!s.invalid && !open()) s.invisible = true;
        return s;
    }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name: return attached_text("name");
        case QAccessible::Description: return attached_text("description");
        default: return {};
        }
    }

private:
    bool open() const { return item() != nullptr && item()->property("velto_dialog_open").toBool(); }
    QList<QAccessibleInterface*> children() const {
        QList<QAccessibleInterface*> out;
        if (open()) accessible_children(item(), out);
        return out;
    }
};

}  // namespace

QAccessibleInterface* dialog_accessible(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr || !item->property("velto_dialog_open").isValid()) return nullptr;
    return new DialogAccessible(item);
}

}  // namespace velto::ui
