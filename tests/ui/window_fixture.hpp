// A freshly built main window per test, helpers to run QML against it, and a record of callback calls.
#pragma once

#include "ui/main_window.hpp"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velto::ui::testing {

/// Calls of the test handlers, as "name(arguments)", in order.
inline std::vector<std::string>& calls() {
    static std::vector<std::string> all;
    return all;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls().clear();
        auto built = main_window_new();
        ASSERT_TRUE(built.has_value()) << built.error();
        window = std::move(*built);
        current() = window.get();
    }
    void TearDown() override {
        current() = nullptr;
        window.reset();
    }

    MainWindowState& state() { return window->state(); }

    /// Evaluates a QML expression in the scope of Main.qml; fails the test on a QML error.
    QVariant qml(const QString& expression) {
        QObject* root = &window->quick_window();
        QQmlExpression evaluated(qmlContext(root), root, expression);
        bool undefined = false;
        QVariant value = evaluated.evaluate(&undefined);
        EXPECT_FALSE(evaluated.hasError()) << evaluated.error().toString().toStdString();
        return value;
    }

    /// The item of the window's visual tree with this object name (repeated items included).
    QQuickItem* item(const char* object_name) {
        QQuickItem* found = find_in(window->quick_window().contentItem(), QString::fromLatin1(object_name));
        EXPECT_NE(found, nullptr) << object_name;
        return found;
    }

    static QQuickItem* find_in(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find_in(child, name)) return found;
        return nullptr;
    }

    /// Runs what the event loop has queued (posted events and queued connections), and what those post
    /// in turn: the grid's size reaches the window's properties through one queued step, its report
    /// through a second.
    static void settle() {
        for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
    }

    /// The scene point at the middle of the item with this object name.
    QPoint centre_of(const char* object_name) {
        QQuickItem* found = item(object_name);
        return found ? found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint() : QPoint();
    }

    /// The window under test, for handlers, which capture nothing.
    static MainWindow*& current() {
        static MainWindow* window = nullptr;
        return window;
    }

    std::unique_ptr<MainWindow> window;
};

}  // namespace velto::ui::testing
