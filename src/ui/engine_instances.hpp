// Which object is a QML singleton's instance in which engine: each window's engine sees its own.
#pragma once

#include <QHash>
#include <QJSEngine>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

namespace velto::ui {

template <class T>
class EngineInstances {
public:
    void add(const QJSEngine* engine, T* instance) {
        QMutexLocker lock(&mutex_);
        instances_.insert(engine, instance);
    }
    void remove(const QJSEngine* engine) {
        QMutexLocker lock(&mutex_);
        instances_.remove(engine);
    }
    /// The engine's instance, which stays owned by C++; null for an engine that no window made.
    T* get(QJSEngine* engine) {
        QMutexLocker lock(&mutex_);
        T* instance = instances_.value(engine, nullptr);
        if (instance != nullptr) QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    }

private:
    QMutex mutex_;
    QHash<const QJSEngine*, T*> instances_;
};

}  // namespace velto::ui
