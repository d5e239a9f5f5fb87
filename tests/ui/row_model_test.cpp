// The row models: rows replaced index by index, roles named after the record's fields.
#include "ui/row_model.hpp"
#include "ui/rows.hpp"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace velto::ui {
namespace {

// The rows differ only in their label, since the other two fields are the same in each, so whether
// two rows are equal comes down to the text given here.
QList<MenuRow> menu(std::initializer_list<const char*> labels) {
    QList<MenuRow> rows;
    for (const char* label : labels) rows.append({QString::fromUtf8(label), {}, false});
    return rows;
}

TEST(RowModel, ReplacesRowsIndexByIndex) {
    RowModel<MenuRow> model;
    // Attached before the first change, so it checks the model's signals and indexes through all
    // the steps below; in Fatal mode a broken model rule aborts the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy count(&model, &RowListModel::count_changed);

    // Both rows arrive in one insertion, so the spy counts one signal, not one per row.
    EXPECT_TRUE(model.set_rows(menu({"Stats", "Settings"})));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.count(), 2);

    // Same rows: nothing is announced.
    EXPECT_FALSE(model.set_rows(menu({"Stats", "Settings"})));
    EXPECT_EQ(changed.count(), 0);

    // One row differs and one is added: that row changes, the new one is inserted.
    EXPECT_TRUE(model.set_rows(menu({"Stats", "Friends", "About Velto"})));
    // An assertion that ends the test, because the next line reads the first recorded signal and
    // there must be one.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    // The spies are never cleared, so this is a running total: the first fill and the added third
    // row.
    EXPECT_EQ(inserted.count(), 2);

    EXPECT_TRUE(model.set_rows({}));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(reset.count(), 0);
    // The count went 0 to 2, 2 to 3 and 3 to 0; the call with equal rows adds nothing.
    EXPECT_EQ(count.count(), 3);
}

TEST(RowModel, RolesAreTheRecordFields) {
    RowModel<KeyboardKey> model;
    model.set_rows({{QStringLiteral("Space"), 0, 4, 4}});
    const QHash<int, QByteArray> roles = model.roleNames();
    QHash<QByteArray, QVariant> values;
    // Keyed by name, so the checks below don't depend on role numbers.
    for (auto role = roles.begin(); role != roles.end(); ++role) values[role.value()] = model.data(model.index(0), role.key());
    EXPECT_EQ(values.value("label").toString(), QStringLiteral("Space"));
    EXPECT_EQ(values.value("column").toInt(), 0);
    EXPECT_EQ(values.value("row").toInt(), 4);
    EXPECT_EQ(values.value("span").toInt(), 4);
    EXPECT_EQ(values.value("record").value<KeyboardKey>(), (KeyboardKey{QStringLiteral("Space"), 0, 4, 4}));
    // Four fields plus "record", which hands out the whole row.
    EXPECT_EQ(roles.size(), 5);
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    // Only row 0 exists, so index 3 is out of range and yields an invalid variant.
    EXPECT_FALSE(model.data(model.index(3), Qt::UserRole).isValid());
}

TEST(RowModel, FirstFollowsTheFirstRowOnly) {
    RowModel<TextRow> model;
    QSignalSpy first(&model, &RowListModel::first_changed);
    EXPECT_EQ(model.first().value<TextRow>(), TextRow{});  // a default record while there is none
    model.set_rows({{QStringLiteral("a")}});
    model.set_rows({{QStringLiteral("a")}, {QStringLiteral("b")}});
    model.set_row(1, {QStringLiteral("c")});
    // Only the first fill counts: appending "b" and replacing row 1 leave row 0 as "a".
    EXPECT_EQ(first.count(), 1);
    model.set_row(0, {QStringLiteral("d")});
    EXPECT_EQ(model.first().value<TextRow>().text, QStringLiteral("d"));
    EXPECT_EQ(first.count(), 2);
    model.set_rows({{QStringLiteral("e")}, {QStringLiteral("c")}});  // the first row replaced in place
    EXPECT_EQ(model.first().value<TextRow>().text, QStringLiteral("e"));
    EXPECT_EQ(first.count(), 3);
    model.set_rows({});
    // Losing the first row counts as a change too, after "a", "d" and "e".
    EXPECT_EQ(first.count(), 4);
}

}  // namespace
}  // namespace velto::ui
