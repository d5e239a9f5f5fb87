// AppGlobals: the interface-wide values every component of a window reads, seen from QML as the
// singleton `AppGlobals` (one instance per engine, owned by the window).
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace velto::ui {

class AppGlobals : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppGlobals)
    QML_SINGLETON
    Q_PROPERTY(bool reduced_motion READ reduced_motion NOTIFY reduced_motion_changed FINAL)
    Q_PROPERTY(int glide_duration READ glide_duration NOTIFY glide_duration_changed FINAL)

public:
    /// The length of every animation of the program's own components, in milliseconds.
    static constexpr int GLIDE_MS = 140;

    // No default constructor: QML then asks create() for the instance of its engine.
    explicit AppGlobals(QObject* parent);

    static AppGlobals* create(QQmlEngine* engine, QJSEngine* js_engine);
    static void register_for_engine(QQmlEngine* engine, AppGlobals* globals);
    static void unregister_engine(QQmlEngine* engine);

    bool reduced_motion() const { return reduced_motion_; }
    /// 0 while Reduce motion is in force, so that every animation becomes an immediate change.
    int glide_duration() const { return reduced_motion_ ? 0 : GLIDE_MS; }
    /// Written only by program code: at start-up and when the Reduce motion setting changes.
    void set_reduced_motion(bool on);

Q_SIGNALS:
    void reduced_motion_changed();
    void glide_duration_changed();

private:
    bool reduced_motion_ = false;
};

}  // namespace velto::ui
