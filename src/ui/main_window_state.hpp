// MainWindowState: the window's public properties and callbacks in one object, seen from QML as the
// singleton `MainWindow` (one instance per engine, owned by the window that made the engine).
#pragma once

#include "ui/main_window_callbacks.hpp"
#include "ui/main_window_props.hpp"
#include "ui/row_model.hpp"
#include "ui/rows.hpp"

#include <QAbstractItemModel>
#include <QImage>
#include <QList>
#include <QObject>
#include <QVariantMap>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <utility>

class QQmlEngine;
class QJSEngine;

namespace velto::ui {

/// Tag of a row-list property of the record type `Row`.
template <class Row>
struct Rows {};
/// Tag of the grid's row model, which the program owns and sets once.
struct GridRows {};

/// How a property of each type is stored, made and assigned. A setter reports a change only when the
/// value really changed, so bindings re-evaluate only then.
template <class T>
struct PropTraits {
    using Storage = T;
    using Param = T;
    static Storage make(QObject*, Param initial) { return initial; }
    static const T& get(const Storage& value) { return value; }
    static bool assign(Storage& stored, Param value) {
        if (stored == value) return false;
        stored = std::move(value);
        return true;
    }
};

template <>
struct PropTraits<QImage> {
    using Storage = QImage;
    using Param = QImage;
    static Storage make(QObject*, Param initial) { return initial; }
    static const QImage& get(const Storage& value) { return value; }
    // Pictures compare by identity: comparing pixels would cost more than a needless redraw.
    static bool assign(Storage& stored, Param value) {
        if (stored.cacheKey() == value.cacheKey()) return false;
        stored = std::move(value);
        return true;
    }
};

template <class Row>
struct PropTraits<Rows<Row>> {
    using Storage = RowModel<Row>*;
    using Param = QList<Row>;
    static Storage make(QObject* owner, Param initial) {
        auto* model = new RowModel<Row>(owner);
        model->set_rows(std::move(initial));
        return model;
    }
    static RowModel<Row>* get(Storage model) { return model; }
    static bool assign(Storage& model, Param rows) { return model->set_rows(std::move(rows)); }
};

template <>
struct PropTraits<GridRows> {
    using Storage = QPointer<QAbstractItemModel>;
    using Param = QAbstractItemModel*;
    static Storage make(QObject*, Param initial) { return initial; }
    static QAbstractItemModel* get(const Storage& model) { return model.data(); }
    static bool assign(Storage& stored, Param model) {
        if (stored.data() == model) return false;
        stored = model;
        return true;
    }
};

/// The art kinds ticked before the first refresh: covers, banners, backgrounds and logos, not screenshots.
QList<TickRow> default_art_kind_ticks();

// Expansions of the property table (main_window_props.hpp).
#define VELTO_MW_Q_PROPERTY(kind, type, name, initial) VELTO_MW_Q_PROPERTY_##kind(VELTO_MW_QML_TYPE_##type, name)
#define VELTO_MW_Q_PROPERTY_plain(qml_type, name) Q_PROPERTY(qml_type name READ name NOTIFY name##_changed FINAL)
#define VELTO_MW_Q_PROPERTY_defaulted(qml_type, name) Q_PROPERTY(qml_type name READ name NOTIFY name##_changed FINAL)
#define VELTO_MW_Q_PROPERTY_computed(qml_type, name) Q_PROPERTY(qml_type name READ name NOTIFY name##_changed FINAL)
#define VELTO_MW_Q_PROPERTY_alias(qml_type, name) \
    Q_PROPERTY(qml_type name READ name WRITE set_##name NOTIFY name##_changed FINAL)

#define VELTO_MW_GETTER(kind, type, name, initial) \
    decltype(auto) name() const { return PropTraits<VELTO_MW_TAG_##type>::get(name##_); }

#define VELTO_MW_SETTER(kind, type, name, initial) VELTO_MW_SETTER_##kind(VELTO_MW_TAG_##type, name)
#define VELTO_MW_SETTER_plain(tag, name) \
    void set_##name(PropTraits<tag>::Param value) { \
        if (PropTraits<tag>::assign(name##_, std::move(value))) Q_EMIT name##_changed(); \
    }
#define VELTO_MW_SETTER_alias(tag, name) VELTO_MW_SETTER_plain(tag, name)
#define VELTO_MW_SETTER_defaulted(tag, name) VELTO_MW_SETTER_plain(tag, name)
#define VELTO_MW_SETTER_computed(tag, name)

#define VELTO_MW_UPDATER(kind, type, name, initial) VELTO_MW_UPDATER_##kind(VELTO_MW_TAG_##type, name)
#define VELTO_MW_UPDATER_plain(tag, name)
#define VELTO_MW_UPDATER_alias(tag, name)
#define VELTO_MW_UPDATER_defaulted(tag, name)
#define VELTO_MW_UPDATER_computed(tag, name) \
    void update_##name(PropTraits<tag>::Param value) { \
        if (PropTraits<tag>::assign(name##_, std::move(value))) Q_EMIT name##_changed(); \
    }

#define VELTO_MW_SIGNAL(kind, type, name, initial) void name##_changed();

#define VELTO_MW_MEMBER(kind, type, name, initial) \
    PropTraits<VELTO_MW_TAG_##type>::Storage name##_ = PropTraits<VELTO_MW_TAG_##type>::make(this, {initial});

// Expansions of the callback table (main_window_callbacks.hpp).
#define VELTO_MW_INVOKABLE(result, name, params, args) \
    Q_INVOKABLE result name params { return name##_slot_.fire args; }
#define VELTO_MW_HANDLER_SETTER(result, name, params, args) \
    void set_##name##_handler(CallbackSlot<result params>::Handler handler) { name##_slot_.set(handler); } \
    bool has_##name##_handler() const { return name##_slot_.has_handler(); }
#define VELTO_MW_SLOT(result, name, params, args) CallbackSlot<result params> name##_slot_;

class MainWindowState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MainWindow)
    QML_SINGLETON
    VELTO_MAIN_WINDOW_PROPS(VELTO_MW_Q_PROPERTY)

public:
    // No default constructor: QML then asks create() for the instance of its engine.
    explicit MainWindowState(QObject* parent);
    ~MainWindowState() override;
    MainWindowState(const MainWindowState&) = delete;
    MainWindowState& operator=(const MainWindowState&) = delete;

    /// The instance that the window made for `engine`; null for an engine that no window made.
    static MainWindowState* create(QQmlEngine* engine, QJSEngine* js_engine);
    /// Makes `state` the instance that QML sees in `engine`, until the engine goes.
    static void register_for_engine(QQmlEngine* engine, MainWindowState* state);
    static void unregister_engine(QQmlEngine* engine);

    VELTO_MAIN_WINDOW_PROPS(VELTO_MW_GETTER)
    VELTO_MAIN_WINDOW_PROPS(VELTO_MW_SETTER)
    VELTO_MAIN_WINDOW_CALLBACKS(VELTO_MW_INVOKABLE)
    VELTO_MAIN_WINDOW_CALLBACKS(VELTO_MW_HANDLER_SETTER)

    /// The key text that the handlers expect for a Qt key and the event's own text.
    Q_INVOKABLE QString key_text(int key, const QString& text) const;
    /// The Play hero's height ("hero_height", 0 when it is left out) and the home cards' scale
    /// ("home_scale") for a body this high; the arguments are the binding's inputs.
    /// How the top bar's cells fit `room` (see `TopBarFit`): "fits", "search", "show_search",
    /// "show_clock", "padding", "label_cap" and "chooser", for the widths its texts measure.
    Q_INVOKABLE QVariantMap fit_top_bar(qreal room, bool play, qreal title, qreal chooser, qreal clock,
                                        const QList<qreal>& labels) const;
    Q_INVOKABLE QVariantMap play_bands(qreal body_height, qreal home_height, qreal home_fixed_height, int art_style,
                                       qreal window_height) const;

    /// Inputs of the computed properties: the window's size and the game grid's visible size.
    void set_window_size(qreal width, qreal height);
    void set_grid_view_size(qreal width, qreal height);

Q_SIGNALS:
    VELTO_MAIN_WINDOW_PROPS(VELTO_MW_SIGNAL)

private:
    VELTO_MAIN_WINDOW_PROPS(VELTO_MW_UPDATER)
    void recompute();
    void follow_descriptions();

    qreal window_width_ = 0;
    qreal window_height_ = 0;
    /// The narrowest each Manage table column shows its texts in, measured once.
    std::array<double, 10> column_least_{};
    VELTO_MAIN_WINDOW_PROPS(VELTO_MW_MEMBER)
    VELTO_MAIN_WINDOW_CALLBACKS(VELTO_MW_SLOT)
};

}  // namespace velto::ui
