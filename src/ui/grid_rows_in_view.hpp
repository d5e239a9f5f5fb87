// GridRowsInView: which of the game grid list's row items show a row of the grid at the moment. The
// list keeps the row items that scroll out in a pool and hands them to the rows that scroll in, most
// of them within the same layout pass; an item that waits in the pool keeps its last row's games and
// its place, and is only no longer drawn. Marking each item as it goes into the pool and comes out
// again would touch every row item on every jump; instead the list is asked when the answer is
// needed. The selection belongs to the row item that the list places at the selected game's row, and
// assistive technology learns of the row items the list places, never of those in its pool.
#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velto::ui {

namespace grid_model {
class GridModel;
}

class GridRowsInView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    /// The grid's list view, whose delegates are the row items.
    Q_PROPERTY(QQuickItem* list READ list WRITE set_list NOTIFY list_changed FINAL)
    /// The grid model, whose column count gives the selected game's row.
    Q_PROPERTY(QObject* grid_model READ grid_model WRITE set_grid_model NOTIFY grid_model_changed FINAL)
    /// The grid index of the selected game (-1 for none).
    Q_PROPERTY(int selected_index READ selected_index WRITE set_selected_index NOTIFY selected_index_changed FINAL)
    /// The row item that the list shows the selected game's row in; none while that row is out of view.
    Q_PROPERTY(QQuickItem* selected_row READ selected_row NOTIFY selected_row_changed FINAL)

public:
    explicit GridRowsInView(QQuickItem* parent = nullptr);
    ~GridRowsInView() override;

    QQuickItem* list() const { return list_; }
    void set_list(QQuickItem* list);
    QObject* grid_model() const;
    void set_grid_model(QObject* model);
    int selected_index() const { return selected_index_; }
    void set_selected_index(int index);
    QQuickItem* selected_row() const { return selected_row_; }

    /// Whether the list view `list` shows `row`, one of its delegates, at the row's place: false for
    /// an item that waits in the list's pool for reuse.
    static bool shows(QQuickItem& list, const QQuickItem& row);

Q_SIGNALS:
    void list_changed();
    void grid_model_changed();
    void selected_index_changed();
    void selected_row_changed();

protected:
    void updatePolish() override;

private Q_SLOTS:
    /// Finds the selected row now, and again once the list has laid its rows out for the change.
    void follow();

private:
    void relink();
    void find_selected_row();

    QPointer<QQuickItem> list_;
    QPointer<grid_model::GridModel> grid_;
    int selected_index_ = -1;
    QPointer<QQuickItem> selected_row_;
    QList<QMetaObject::Connection> links_;
};

}  // namespace velto::ui
