// GridScrollLink: the grid's scroll position kept in step between the window and its list.
#include "ui/grid_scroll_link.hpp"

#include "ui/main_window_state.hpp"

#include <QAbstractItemModel>

#include <algorithm>
#include <cmath>

namespace velto::ui {

namespace {

qreal offset_of(const QQuickItem& list) { return list.property("contentY").toReal(); }
qreal origin_of(const QQuickItem& list) { return list.property("originY").toReal(); }

/// ListView.Beginning: the row is placed at the top of the view, as far as the content allows.
constexpr int LIST_BEGINNING = 0;

}  // namespace

GridScrollLink::GridScrollLink(QObject* parent) : QObject(parent) {}

void GridScrollLink::set_list(QQuickItem* list) {
    if (list == list_) return;
    list_ = list;
    relink();
    Q_EMIT list_changed();
}

QObject* GridScrollLink::window() const { return window_; }

void GridScrollLink::set_window(QObject* window) {
    auto* state = qobject_cast<MainWindowState*>(window);
    if (state == window_) return;
    window_ = state;
    relink();
    Q_EMIT window_changed();
}

void GridScrollLink::set_row_height(qreal height) {
    if (height == row_height_) return;
    row_height_ = height;
    show_position();
    // Rows of the old height that the list put by for reuse go: the rows in view at the new height are
    // laid out, and the list would otherwise keep the rest until a later layout pass lets them go.
    if (list_ && list_->property("reuseItems").toBool()) {
        list_->setProperty("reuseItems", false);
        list_->setProperty("reuseItems", true);
    }
    Q_EMIT row_height_changed();
}

void GridScrollLink::relink() {
    for (const QMetaObject::Connection& link : links_) disconnect(link);
    links_.clear();
    if (!list_ || !window_) return;
    links_.append(connect(window_, &MainWindowState::grid_viewport_y_changed, this, &GridScrollLink::show_position));
    // The list view's class is private to Qt Quick: its signals are reached by name. Its rows move
    // under the offset when they change height or the list lays them out afresh, which changes its
    // origin or its content height.
    links_.append(connect(list_, SIGNAL(contentYChanged()), this, SLOT(take_position())));
    links_.append(connect(list_, SIGNAL(originYChanged()), this, SLOT(follow_layout())));
    links_.append(connect(list_, SIGNAL(contentHeightChanged()), this, SLOT(follow_layout())));
    links_.append(connect(list_, SIGNAL(modelChanged()), this, SLOT(follow_model())));
    follow_model();
    show_position();
}

void GridScrollLink::follow_model() {
    for (const QMetaObject::Connection& link : model_links_) disconnect(link);
    model_links_.clear();
    resetting_ = false;
    auto* model = list_ ? qobject_cast<QAbstractItemModel*>(list_->property("model").value<QObject*>()) : nullptr;
    if (model == nullptr) return;
    model_links_.append(connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { resetting_ = true; }));
    model_links_.append(connect(model, &QAbstractItemModel::modelReset, this, [this] {
        resetting_ = false;
        show_position();
    }));
}

QQuickItem* GridScrollLink::row_item(int row) const {
    QQuickItem* item = nullptr;
    if (row >= 0) QMetaObject::invokeMethod(list_, "itemAtIndex", Qt::DirectConnection, Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
    return item;
}

int GridScrollLink::row_at(qreal offset) const {
    int row = -1;
    if (row_height_ > 0)
        QMetaObject::invokeMethod(list_, "indexAt", Qt::DirectConnection, Q_RETURN_ARG(int, row), Q_ARG(qreal, 0), Q_ARG(qreal, offset));
    return row;
}

qreal GridScrollLink::offset_for(qreal position) {
    const int rows = list_->property("count").toInt();
    if (row_height_ > 0 && rows > 0) {
        const int row = std::min(static_cast<int>(std::floor(position / row_height_)), rows - 1);
        const QQuickItem* item = row_item(row);
        // A row not laid out is reached from the rows the list holds while they stand at the rows'
        // height: the list jumps there itself and hands the row items it leaves to the rows it lands
        // on, in the same pass, so the scene keeps them. Otherwise (no rows laid out, rows of another
        // height, or a jump that lands short of the row) the list is asked to jump to the row by its
        // index, which makes the rows in view there and no others; it makes them before it lets the
        // rows it leaves go, from items that an earlier jump put by, so each row comes off the scene
        // and another goes on. Either way the row's item then places the offset.
        if (item == nullptr) {
            const int top = row_at(offset_of(*list_));
            const QQuickItem* top_item = row_item(top);
            if (top_item != nullptr && top_item->height() == row_height_) {
                list_->setProperty("contentY", top_item->y() + (position - top * row_height_));
                item = row_item(row);
            }
        }
        if (item == nullptr) {
            QMetaObject::invokeMethod(list_, "positionViewAtIndex", Qt::DirectConnection, Q_ARG(int, row),
                                      Q_ARG(int, LIST_BEGINNING));
            item = row_item(row);
        }
        if (item != nullptr) return item->y() + (position - row * row_height_);
    }
    return origin_of(*list_) + position;
}

qreal GridScrollLink::position_at(qreal offset) const {
    const int row = row_at(offset);
    if (const QQuickItem* item = row_item(row)) return row * row_height_ + (offset - item->y());
    return offset - origin_of(*list_);
}

void GridScrollLink::follow_layout() {
    // A move of the list's own (a drag, a flick, its scroll bar) lays out the rows it comes to, which
    // can change the origin and the content height, before the list tells of the move: the rows did not
    // move under the offset then, the offset moved, and the position is taken from it once the list has
    // told of it. Placing the list while it lays out its rows would leave it without any.
    if (list_ && offset_of(*list_) != linked_offset_) return;
    show_position();
}

void GridScrollLink::show_position() {
    // While the model resets, the list has dropped its rows and lays out no others: the reset's end
    // shows the position.
    if (!list_ || !window_ || showing_ || resetting_) return;
    // A jump lays out the rows it lands on, which can move the list's rows and origin: the offset is
    // placed again until it holds. What the list did with it meanwhile is taken back once it is set.
    showing_ = true;
    const qreal position = shown_position();
    for (int pass = 0; pass < 4; ++pass) {
        const qreal offset = offset_for(position);
        if (offset_of(*list_) == offset) break;
        list_->setProperty("contentY", offset);
    }
    showing_ = false;
    take_position();
}

qreal GridScrollLink::shown_position() const {
    const qreal position = -window_->grid_viewport_y();
    const qreal rows = list_->property("count").toReal();
    if (rows == 0 || row_height_ <= 0) return position;
    return std::clamp(position, 0.0, std::max(rows * row_height_ - list_->height(), 0.0));
}

void GridScrollLink::take_position() {
    if (!list_ || !window_ || resetting_ || showing_) return;
    linked_offset_ = offset_of(*list_);
    const qreal viewport_y = -position_at(linked_offset_);
    if (window_->grid_viewport_y() != viewport_y) window_->set_grid_viewport_y(viewport_y);
}

}  // namespace velto::ui
