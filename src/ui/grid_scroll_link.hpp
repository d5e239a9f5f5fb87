// GridScrollLink: the game grid list's content offset and `MainWindow.grid_viewport_y` as one value.
// The program writes the window's property to scroll the list, and whatever else moves the list (a
// drag, its scroll bar) writes the property back, at once. When the list's rows are replaced (a new
// result, new columns, another art style) the list goes back to its top by itself; that is not a move
// of the user's, and the list is shown the window's position again instead.
//
// The window counts its position from the first row, each row `row_height` high, and never past the
// last row's bottom. The list places the rows it has laid out one under the other, but places a row it
// jumps to, and its origin, by an average height rounded to whole pixels, and keeps its rows where they
// were when their height changes: far down the list its offsets drift from the rows' own. So the link
// reads the position against the row item at the top of the view, which the list has laid out. A row
// not laid out yet is reached from that item while the rows stand at their height, by the list's own
// jump, which hands the row items it leaves to the rows it lands on; otherwise the list jumps to it by
// its index: an offset set far from rows of another height (after their height changed) or from no
// rows (past the end of a shorter result) makes it build an item for every row in between. It falls
// back on the origin only where the list has no rows. It is C++ because the list corrects an offset
// while it is being set (a content height it had estimated, its scroll bar clamping): a QML binding
// that heard of its own correction would be a binding loop, where the link takes the corrected value
// once the offset is set.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velto::ui {

class MainWindowState;

class GridScrollLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The list view whose content offset is linked.
    Q_PROPERTY(QQuickItem* list READ list WRITE set_list NOTIFY list_changed FINAL)
    /// The window's properties (`MainWindow`) whose `grid_viewport_y` is linked.
    Q_PROPERTY(QObject* window READ window WRITE set_window NOTIFY window_changed FINAL)
    /// The height of every row of the list.
    Q_PROPERTY(qreal row_height READ row_height WRITE set_row_height NOTIFY row_height_changed FINAL)

public:
    explicit GridScrollLink(QObject* parent = nullptr);

    QQuickItem* list() const { return list_; }
    void set_list(QQuickItem* list);
    QObject* window() const;
    void set_window(QObject* window);
    qreal row_height() const { return row_height_; }
    void set_row_height(qreal height);

Q_SIGNALS:
    void list_changed();
    void window_changed();
    void row_height_changed();

private Q_SLOTS:
    /// The window's position to the list.
    void show_position();
    /// The list's position to the window.
    void take_position();
    /// Follows the resets of the list's model.
    void follow_model();
    /// Follows a new layout of the list's rows: shows the position again, unless the list moved itself
    /// meanwhile, which it tells of next.
    void follow_layout();

private:
    void relink();
    /// The list's content offset that shows `position` (pixels down from the first row's top) at the top,
    /// from the row's item; a row without one is jumped to first. From the list's origin while it has no rows.
    qreal offset_for(qreal position);
    /// The window's position as far as the rows reach: from 0 to their height less the view's.
    qreal shown_position() const;
    /// The position that the list's content offset `offset` shows at the top.
    qreal position_at(qreal offset) const;
    QQuickItem* row_item(int row) const;
    /// The row whose item is at the list's content offset `offset`, or -1.
    int row_at(qreal offset) const;

    QPointer<QQuickItem> list_;
    QPointer<MainWindowState> window_;
    qreal row_height_ = 0;
    QList<QMetaObject::Connection> links_;
    QList<QMetaObject::Connection> model_links_;
    /// The list's content offset when the position was last shown or taken.
    qreal linked_offset_ = 0;
    bool resetting_ = false;
    bool showing_ = false;
};

}  // namespace velto::ui
