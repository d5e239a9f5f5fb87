// The list model behind every row-list property of the window: one model per property for the window's
// life, whose rows are replaced index by index so that delegates of unchanged rows keep their state.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMetaObject>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <utility>

namespace velto::ui {

/// The rows of one window property, seen from QML: one role per property of the row record, and the
/// role `record` with the whole record. `first` is the first row's record (a default one while there
/// is none), for views that show a list's first entry; `records` is every row's record, for views that
/// read entries by their fixed index.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY count_changed FINAL)
    Q_PROPERTY(QVariant first READ first NOTIFY first_changed FINAL)
    Q_PROPERTY(QVariantList records READ records NOTIFY records_changed FINAL)

public:
    RowListModel(const QMetaObject& row_type, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(size()); }
    QVariant first() const;
    QVariantList records() const;

Q_SIGNALS:
    void count_changed();
    void first_changed();
    void records_changed();

protected:
    virtual qsizetype size() const = 0;
    virtual const void* row_at(qsizetype row) const = 0;

private:
    const QMetaObject& row_type_;
};

/// The rows of one record type.
template <class Row>
class RowModel : public RowListModel {
public:
    explicit RowModel(QObject* parent = nullptr) : RowListModel(Row::staticMetaObject, parent) {}

    const QList<Row>& rows() const { return rows_; }

    /// Replaces the rows: rows that differ at the same index are updated in place, the tail is inserted
    /// or removed. Returns whether anything changed.
    bool set_rows(QList<Row> rows) {
        const qsizetype old_size = rows_.size();
        const qsizetype kept = std::min(old_size, rows.size());
        bool changed = false;
        bool first_moved = (old_size == 0) != rows.isEmpty();
        for (qsizetype i = 0; i < kept; ++i) {
            if (rows_[i] == rows[i]) continue;
            rows_[i] = std::move(rows[i]);
            const QModelIndex at = index(static_cast<int>(i));
            Q_EMIT dataChanged(at, at);
            changed = true;
            first_moved = first_moved || i == 0;
        }
        if (rows.size() > old_size) {
            beginInsertRows(QModelIndex(), static_cast<int>(old_size), static_cast<int>(rows.size() - 1));
            for (qsizetype i = old_size; i < rows.size(); ++i) rows_.append(std::move(rows[i]));
            endInsertRows();
        } else if (rows.size() < old_size) {
            beginRemoveRows(QModelIndex(), static_cast<int>(rows.size()), static_cast<int>(old_size - 1));
            rows_.resize(rows.size());
            endRemoveRows();
        }
        if (rows_.size() != old_size) {
            Q_EMIT count_changed();
            changed = true;
        }
        if (first_moved) Q_EMIT first_changed();
        if (changed) Q_EMIT records_changed();
        return changed;
    }

    /// Replaces the row at `i` when it differs, telling the views about that one row; a position
    /// that no longer exists is ignored.
    void set_row(qsizetype i, Row row) {
        if (i < 0 || i >= rows_.size() || rows_[i] == row) return;
        rows_[i] = std::move(row);
        const QModelIndex at = index(static_cast<int>(i));
        Q_EMIT dataChanged(at, at);
        if (i == 0) Q_EMIT first_changed();
        Q_EMIT records_changed();
    }

protected:
    qsizetype size() const override { return rows_.size(); }
    const void* row_at(qsizetype row) const override { return &rows_[row]; }

private:
    QList<Row> rows_;
};

}  // namespace velto::ui
