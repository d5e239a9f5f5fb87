// Roles of a row model, read from the row record's properties.
#include "ui/row_model.hpp"

#include <QMetaProperty>

namespace velto::ui {

// Keeps only a reference to the row type's meta-object, which must outlive the model, as a row's
// staticMetaObject does.
RowListModel::RowListModel(const QMetaObject& row_type, QObject* parent)
    : QAbstractListModel(parent), row_type_(row_type) {}

int RowListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(size());
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    const int property = role - Qt::UserRole;
    // A property equal to the count passes: for MenuRow's three properties, offsets 0 to 2 are
    // fields and 3 is the whole record.
    if (!index.isValid() || index.model() != this || index.row() >= size() || property < 0 ||
        property > row_type_.propertyCount())
        return {};
    if (property == row_type_.propertyCount()) return QVariant(row_type_.metaType(), row_at(index.row()));
    return row_type_.property(property).readOnGadget(row_at(index.row()));
}

QVariant RowListModel::first() const {
    // Given a null pointer, QVariant default-constructs the row type, so an empty list still
    // yields a typed record.
    return QVariant(row_type_.metaType(), size() > 0 ? row_at(0) : nullptr);
}

QVariantList RowListModel::records() const {
    QVariantList all;
    all.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) all.push_back(QVariant(row_type_.metaType(), row_at(i)));
    return all;
}

QHash<int, QByteArray> RowListModel::roleNames() const {
    QHash<int, QByteArray> names;
    // The numbering must match data(), which subtracts Qt::UserRole to get the property index
    // back.
    for (int i = 0; i < row_type_.propertyCount(); ++i) names.insert(Qt::UserRole + i, row_type_.property(i).name());
    names.insert(Qt::UserRole + row_type_.propertyCount(), "record");
    return names;
}

}  // namespace velto::ui
