// AppGlobals: Reduce motion and the glide duration that follows it.
#include "ui/app_globals.hpp"

#include "ui/engine_instances.hpp"

#include <QQmlEngine>

namespace velto::ui {

namespace {
// Ties each QML engine to its AppGlobals through one table shared by the process.
// register_for_engine() fills it and create() looks it up, so registration has to come before QML
// first uses the singleton.
EngineInstances<AppGlobals>& instances() {
    static EngineInstances<AppGlobals> all;
    return all;
}
}  // namespace

AppGlobals::AppGlobals(QObject* parent) : QObject(parent) {}

AppGlobals* AppGlobals::create(QQmlEngine*, QJSEngine* js_engine) { return instances().get(js_engine); }

void AppGlobals::register_for_engine(QQmlEngine* engine, AppGlobals* globals) { instances().add(engine, globals); }

void AppGlobals::unregister_engine(QQmlEngine* engine) { instances().remove(engine); }

void AppGlobals::set_reduced_motion(bool on) {
    if (reduced_motion_ == on) return;
    // Stored before either signal, since bindings re-read both getters, and glide_duration()
    // depends on this flag.
    reduced_motion_ = on;
    Q_EMIT reduced_motion_changed();
    Q_EMIT glide_duration_changed();
}

}  // namespace velto::ui
