// The secret text fields' accessible interface. The toolkit's interface for a text field hands its
// text out as the accessible value and through the text interface, password mode or not; this one
// answers the name, the description and the state, takes a new value, and gives out no text.
#include "ui/secret_text_accessible.hpp"

#include "ui/item_accessible.hpp"

#include <QAccessible>
#include <QQuickItem>

namespace velto::ui {

namespace {

class SecretTextAccessible final : public ItemAccessible {
public:
    explicit SecretTextAccessible(QQuickItem* item) : ItemAccessible(item) {}

    QAccessible::Role role() const override { return QAccessible::EditableText; }

    QAccessible::State state() const override {
        QAccessible::State s = item_state();
        if (s.invalid) return s;
        s.editable = true;
        s.passwordEdit = true;
        s.focusable = true;
        return s;
    }

    QString text(QAccessible::Text kind) const override {
        const QQuickItem* it = item();
        if (it == nullptr) return {};
        switch (kind) {
        case QAccessible::Name: return it->property("velto_accessible_name").toString();
        case QAccessible::Description: return it->property("velto_accessible_description").toString();
        default: return {};  // the value, above all, is never told
        }
    }

    // Setting the value types a new text; it is not read back.
    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind == QAccessible::Value && item() != nullptr) item()->setProperty("text", text);
    }
};

}  // namespace

QAccessibleInterface* secret_text_accessible(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) return nullptr;
    const QVariant secret = item->property("velto_secret");
    if (!secret.isValid() || !secret.toBool()) return nullptr;
    return new SecretTextAccessible(item);
}

}  // namespace velto::ui
