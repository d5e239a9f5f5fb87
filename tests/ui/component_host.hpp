// An offscreen window for interface components built from QML text: its own engine with the interface
// globals (and, when given, the window's state object) registered, and the components it made.
#pragma once

#include "ui/app_globals.hpp"
#include "ui/main_window_state.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velto::ui::testing {

class ComponentHost {
public:
    explicit ComponentHost(QSize size, MainWindowState* props = nullptr) : props_(props) {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        AppGlobals::register_for_engine(&engine, &globals);
        if (props_ != nullptr) MainWindowState::register_for_engine(&engine, props_);
        window.resize(size);
        window.show();
        window.requestActivate();
        active = QTest::qWaitForWindowActive(&window);
    }
    ~ComponentHost() {
        // The items go while the window's scene graph still exists.
        made_.clear();
        if (props_ != nullptr) MainWindowState::unregister_engine(&engine);
        AppGlobals::unregister_engine(&engine);
    }

    /// Builds a component from QML text (imports included) and puts it into the window.
    QQuickItem* make(const QString& qml) {
        QQmlComponent component(&engine);
        component.setData(qml.toUtf8(), QUrl());
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(object.get());
        if (item == nullptr) return nullptr;
        item->setParentItem(window.contentItem());
        made_.emplace_back(static_cast<QQuickItem*>(object.release()));
        return item;
    }

    AppGlobals globals{nullptr};
    QQmlEngine engine;
    QQuickWindow window;
    bool active = false;

private:
    MainWindowState* props_;
    std::vector<std::unique_ptr<QQuickItem>> made_;
};

}  // namespace velto::ui::testing
