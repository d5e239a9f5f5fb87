// The choice boxes' accessible interface. The toolkit's interface for a choice box declares no
// action and no expandable state, so a screen reader can neither tell that it opens nor open it;
// this one opens the box's own list, as a click does, and says whether the list shows.
#include "ui/choice_box_accessible.hpp"

#include "ui/item_accessible.hpp"

#include <QAccessible>
#include <QQuickItem>

namespace velto::ui {

namespace {

class ChoiceBoxAccessible final : public ItemAccessible, public QAccessibleActionInterface {
public:
    explicit ChoiceBoxAccessible(QQuickItem* item) : ItemAccessible(item) {}

    QAccessible::Role role() const override { return QAccessible::ComboBox; }

    QAccessible::State state() const override {
        QAccessible::State s = item_state();
        if (s.invalid) return s;
        s.focusable = true;
        s.expandable = true;
        s.expanded = expanded();
        s.collapsed = !s.expanded;
        s.hasPopup = true;
        return s;
    }

    // Named as the program names it, else by its entry, as the toolkit names it; its value is the
    // entry it shows.
    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name: {
            const QString own = attached_text("name");
            return !own.isEmpty() ? own : current_entry();
        }
        case QAccessible::Description: return attached_text("description");
        case QAccessible::Value: return current_entry();
        default: return {};
        }
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // The one action: opening the list, which a box that takes no input leaves shut. As with a
    // click, the box takes the keyboard focus, so that the arrow keys and Enter pick from the list.
    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString& name) override {
        QQuickItem* it = item();
        if (name != showMenuAction() || it == nullptr || !it->isEnabled() || !it->isVisible()) return;
        QObject* list = popup();
        if (list == nullptr) return;
        it->forceActiveFocus(Qt::OtherFocusReason);
        QMetaObject::invokeMethod(list, "open");
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QObject* popup() const { return item() != nullptr ? item()->property("popup").value<QObject*>() : nullptr; }
    bool expanded() const {
        const QObject* list = popup();
        return list != nullptr && list->property("visible").toBool();
    }
    QString current_entry() const { return item() != nullptr ? item()->property("displayText").toString() : QString(); }
};

}  // namespace

QAccessibleInterface* choice_box_accessible(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr || !item->property("velto_choice_box").toBool()) return nullptr;
    return new ChoiceBoxAccessible(item);
}

}  // namespace velto::ui
