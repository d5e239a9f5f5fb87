// GridRowsInView: the selected row item, and the grid list's accessible interface, both asked of the list.
#include "ui/grid_rows_in_view.hpp"

#include "ui/grid_model.hpp"
#include "ui/item_accessible.hpp"

#include <QAccessible>
#include <QDebug>
#include <QQuickWindow>
#include <QSet>

#include <algorithm>

namespace velto::ui {

namespace {

/// The list views whose accessible children are only the row items they show.
QSet<const QObject*>& row_lists() {
    static QSet<const QObject*> lists;
    return lists;
}

/// What assistive technology learns of the grid's list: the toolkit's answers for a list (its role,
/// name and state from its `Accessible` properties), with the accessible items of the row items that
/// the list shows as its children, asked of the list each time. A row item in the list's pool keeps
/// its last row's games; it is no row of the list and is not told of.
class RowListAccessible final : public ItemAccessible {
public:
    explicit RowListAccessible(QQuickItem* list) : ItemAccessible(list) {}

    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QQuickItem*> all = children();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        return static_cast<int>(children().indexOf(qobject_cast<QQuickItem*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QQuickItem* row : children()) {
            QAccessibleInterface* found = QAccessible::queryAccessibleInterface(row);
            if (found != nullptr && found->rect().contains(x, y)) return found;
        }
        return nullptr;
    }

    QAccessible::Role role() const override {
        const QObject* attached = item() != nullptr ? accessible_attached(item()) : nullptr;
        const QVariant role = attached != nullptr ? attached->property("role") : QVariant();
        return role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessible::List;
    }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name: return attached_text("name");
        case QAccessible::Description: return attached_text("description");
        default: return {};
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = item_state();
        if (const QQuickItem* it = item()) {
            s.invisible = s.invisible || it->window() == nullptr || !it->window()->isVisible() || qFuzzyIsNull(it->opacity());
            s.focusable = it->activeFocusOnTab();
        }
        return s;
    }

private:
    /// The accessible items under the list, as the toolkit finds them (an item with accessibility is a
    /// child, the others are looked through), passing over the row items that the list does not show.
    QList<QQuickItem*> children() const {
        QList<QQuickItem*> found;
        QQuickItem* it = item();
        if (it == nullptr) return found;
        const auto* content = it->property("contentItem").value<QQuickItem*>();
        const auto add_under = [&](const auto& self, const QQuickItem& under) -> void {
            for (QQuickItem* row : under.childItems()) {
                if (&under == content && !GridRowsInView::shows(*it, *row)) continue;
                if (QAccessible::queryAccessibleInterface(row) != nullptr) {
                    found.append(row);
                } else {
                    self(self, *row);
                }
            }
        };
        add_under(add_under, *it);
        return found;
    }
};

QAccessibleInterface* row_list_factory(const QString&, QObject* object) {
    if (!row_lists().contains(object)) return nullptr;
    return new RowListAccessible(static_cast<QQuickItem*>(object));
}

/// Gives `list` the row list's accessible interface, or takes it back, in place of one made before.
void set_row_list(QQuickItem* list, bool row_list) {
    static const bool installed = [] {
        QAccessible::installFactory(&row_list_factory);
        return true;
    }();
    (void)installed;
    if (row_list && !row_lists().contains(list)) {
        row_lists().insert(list);
        // A list that goes leaves no entry behind for another object made at its address.
        QObject::connect(list, &QObject::destroyed, [](QObject* gone) { row_lists().remove(gone); });
    } else if (!row_list) {
        row_lists().remove(list);
    }
    // The list may have been asked for its interface as it was made, before it was known as the
    // grid's: that interface goes, and the next question makes the right one.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(list);
    if (made != nullptr && (dynamic_cast<RowListAccessible*>(made) != nullptr) != row_list)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace

GridRowsInView::GridRowsInView(QQuickItem* parent) : QQuickItem(parent) {}

GridRowsInView::~GridRowsInView() {
    if (list_) set_row_list(list_, false);
}

void GridRowsInView::set_list(QQuickItem* list) {
    if (list == list_) return;
    if (list_) set_row_list(list_, false);
    list_ = list;
    if (list_) set_row_list(list_, true);
    relink();
    Q_EMIT list_changed();
}

QObject* GridRowsInView::grid_model() const { return grid_; }

void GridRowsInView::set_grid_model(QObject* model) {
    auto* grid = qobject_cast<grid_model::GridModel*>(model);
    if (model != nullptr && grid == nullptr) qWarning() << "GridRowsInView: the grid model is not a game grid model";
    if (grid == grid_) return;
    grid_ = grid;
    relink();
    Q_EMIT grid_model_changed();
}

void GridRowsInView::set_selected_index(int index) {
    if (index == selected_index_) return;
    selected_index_ = index;
    follow();
    Q_EMIT selected_index_changed();
}

bool GridRowsInView::shows(QQuickItem& list, const QQuickItem& row) {
    QQuickItem* found = nullptr;
    QMetaObject::invokeMethod(&list, "itemAt", Qt::DirectConnection, Q_RETURN_ARG(QQuickItem*, found),
                              Q_ARG(qreal, row.x() + row.width() / 2), Q_ARG(qreal, row.y() + row.height() / 2));
    return found == &row;
}

void GridRowsInView::relink() {
    for (const QMetaObject::Connection& link : links_) disconnect(link);
    links_.clear();
    // The list places its rows anew when it scrolls, changes size or count, or takes a changed model;
    // the list view's class is private to Qt Quick, so its signals are reached by name.
    if (list_) {
        for (const char* changed : {SIGNAL(contentYChanged()), SIGNAL(heightChanged()), SIGNAL(countChanged()),
                                    SIGNAL(contentHeightChanged())})
            links_.append(connect(list_, changed, this, SLOT(follow())));
    }
    if (grid_) {
        links_.append(connect(grid_, &QAbstractItemModel::modelReset, this, &GridRowsInView::follow));
        links_.append(connect(grid_, &QAbstractItemModel::rowsInserted, this, &GridRowsInView::follow));
        links_.append(connect(grid_, &QAbstractItemModel::rowsRemoved, this, &GridRowsInView::follow));
    }
    follow();
}

void GridRowsInView::follow() {
    find_selected_row();
    // The list lays some changes out only when it is polished for the next frame.
    polish();
}

void GridRowsInView::updatePolish() {
    // Items are polished in no set order: the list lays its rows out first (its own turn then finds
    // nothing left to do).
    if (list_) list_->ensurePolished();
    find_selected_row();
}

void GridRowsInView::find_selected_row() {
    QQuickItem* row = nullptr;
    if (list_ && selected_index_ >= 0) {
        const auto columns = static_cast<int>(std::max<std::uint64_t>(grid_ ? grid_->columns : 1, 1));
        QMetaObject::invokeMethod(list_, "itemAtIndex", Qt::DirectConnection, Q_RETURN_ARG(QQuickItem*, row),
                                  Q_ARG(int, selected_index_ / columns));
    }
    if (row == selected_row_) return;
    selected_row_ = row;
    Q_EMIT selected_row_changed();
}

}  // namespace velto::ui
