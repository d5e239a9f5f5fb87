// The edit fields' accessible interface. The toolkit's interface for a text field offers no way to
// edit it, and its own setter, where reached, changes the text without the field's edit
// notification, so nothing that listens for typing hears of it: no search runs, no editor property
// is written and Save keeps the old value. Here a text that assistive technology sets, whole or in
// part, replaces the field's text and then fires `textEdited` once, as a typed edit does; a
// multi-line field has no such notification, and its change of text is the one it gives.
//
// The toolkit's interface also hands out a password field's text; a secret field here tells the
// mask characters it shows in place of each one, and no value.
#include "ui/edit_field_accessible.hpp"

#include "ui/item_accessible.hpp"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace velto::ui {

namespace {

class EditFieldAccessible final : public ItemAccessible,
                                  public QAccessibleTextInterface,
                                  public QAccessibleEditableTextInterface,
                                  public QAccessibleActionInterface {
public:
    explicit EditFieldAccessible(QQuickItem* item) : ItemAccessible(item) {}

    QAccessible::Role role() const override { return QAccessible::EditableText; }

    QAccessible::State state() const override {
        QAccessible::State s = item_state();
        if (s.invalid) return s;
        s.readOnly = read_only();
        s.editable = !s.readOnly;
        s.selectableText = true;
        s.focusable = true;
        s.multiLine = multi_line();
        s.passwordEdit = secret();
        return s;
    }

    // The description is the field's own, else what its placeholder asks for.
    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name: return own_text("name");
        case QAccessible::Description: {
            const QString own = own_text("description");
            return !own.isEmpty() || item() == nullptr ? own : item()->property("placeholderText").toString();
        }
        case QAccessible::Value: return secret() ? QString() : field_text();
        default: return {};
        }
    }

    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind == QAccessible::Value) type(text, static_cast<int>(text.size()));
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
        case QAccessible::TextInterface: return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface: return static_cast<QAccessibleEditableTextInterface*>(this);
        case QAccessible::ActionInterface: return static_cast<QAccessibleActionInterface*>(this);
        default: return nullptr;
        }
    }

    // The text, the cursor and the selection.
    void selection(int index, int* start, int* end) const override {
        *start = 0;
        *end = 0;
        if (index != 0 || item() == nullptr) return;
        *start = item()->property("selectionStart").toInt();
        *end = item()->property("selectionEnd").toInt();
    }
    int selectionCount() const override {
        const QQuickItem* it = item();
        return it != nullptr && it->property("selectionStart").toInt() != it->property("selectionEnd").toInt() ? 1 : 0;
    }
    void addSelection(int start, int end) override { select(start, end); }
    void removeSelection(int index) override {
        if (index == 0 && item() != nullptr) QMetaObject::invokeMethod(item(), "deselect");
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) select(start, end);
    }
    int cursorPosition() const override { return item() != nullptr ? item()->property("cursorPosition").toInt() : 0; }
    void setCursorPosition(int position) override {
        if (item() != nullptr) item()->setProperty("cursorPosition", clamped(position));
    }
    QString text(int start, int end) const override {
        const QString all = told_text();
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        end = std::clamp(end, start, static_cast<int>(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(field_text().size()); }
    // From the cursor place before the character to the one after it, where that is on the same line.
    QRect characterRect(int offset) const override {
        QQuickItem* it = item();
        if (it == nullptr || it->window() == nullptr) return {};
        QRectF at = cursor_rect(offset);
        if (offset < characterCount()) {
            const QRectF next = cursor_rect(offset + 1);
            if (next.top() == at.top()) at.setRight(next.left());
        }
        const QRectF scene = it->mapRectToScene(at);
        return {it->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize()};
    }
    // The offset whose character holds the point. A one-line field's is the last cursor place left of
    // it, which its own lookup, made for scripts, cannot be asked from here for.
    int offsetAtPoint(const QPoint& point) const override {
        QQuickItem* it = item();
        if (it == nullptr || it->window() == nullptr) return -1;
        const QPointF local = it->mapFromScene(QPointF(it->window()->mapFromGlobal(point)));
        if (!it->contains(local)) return -1;
        if (multi_line()) {
            int at = -1;
            QMetaObject::invokeMethod(it, "positionAt", Q_RETURN_ARG(int, at), Q_ARG(qreal, local.x()), Q_ARG(qreal, local.y()));
            return at;
        }
        int found = 0;
        for (int offset = 0; offset < characterCount(); ++offset)
            if (cursor_rect(offset).left() <= local.x()) found = offset;
        return found;
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Editing: each change is one typed edit of the whole text.
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        const QString before = field_text();
        start = clamped(start);
        end = std::clamp(end, start, static_cast<int>(before.size()));
        type(before.left(start) + text + before.mid(end), start + static_cast<int>(text.size()));
    }

    // The one action: taking the keyboard focus.
    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString& name) override {
        if (name == setFocusAction() && item() != nullptr) item()->forceActiveFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QString field_text() const { return item() != nullptr ? item()->property("text").toString() : QString(); }
    // What the field tells of its text: all of it, or a secret field's mask character for each one.
    QString told_text() const {
        const QString all = field_text();
        if (!secret()) return all;
        const QString mask = item()->property("passwordCharacter").toString();
        return QString(all.size(), mask.isEmpty() ? QChar(0x25CF) : mask.front());
    }
    // The toolkit keeps a password field's `Accessible` texts to itself, so such a field gives its
    // name and description as `velto_accessible_name` and `velto_accessible_description`.
    QString own_text(const char* kind) const {
        const QVariant given = item() != nullptr ? item()->property((QByteArray("velto_accessible_") + kind).constData()) : QVariant();
        return given.isValid() ? given.toString() : attached_text(kind);
    }
    bool read_only() const { return item() != nullptr && item()->property("readOnly").toBool(); }
    bool secret() const { return item() != nullptr && item()->property("velto_secret").toBool(); }
    bool multi_line() const { return item() != nullptr && item()->inherits("QQuickTextEdit"); }
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
    QRectF cursor_rect(int offset) const {
        QRectF at;
        QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, at), Q_ARG(int, clamped(offset)));
        return at;
    }
    void select(int start, int end) {
        if (item() != nullptr) QMetaObject::invokeMethod(item(), "select", Q_ARG(int, clamped(start)), Q_ARG(int, clamped(end)));
    }

    // What typing `text` does: the field holds it, and its edit notification fires once, also when
    // the text is the one it held. A field that no one could type into takes nothing. The cursor
    // goes after the edit only where the field has the focus; elsewhere the field keeps it where it
    // shows a text that the program set.
    void type(const QString& text, int cursor) {
        QQuickItem* it = item();
        if (it == nullptr || read_only() || !it->isEnabled()) return;
        it->setProperty("text", text);
        if (it->hasActiveFocus()) it->setProperty("cursorPosition", clamped(cursor));
        if (it->metaObject()->indexOfSignal("textEdited()") >= 0) QMetaObject::invokeMethod(it, "textEdited");
    }
};

}  // namespace

QAccessibleInterface* edit_field_accessible(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) return nullptr;
    const QVariant marked = item->property("velto_edit_field");
    if (!marked.isValid() || !marked.toBool()) return nullptr;
    return new EditFieldAccessible(item);
}

}  // namespace velto::ui
