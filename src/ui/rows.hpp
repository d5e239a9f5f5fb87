// The row records of the window's list models; each field is a role of the model, read by name in QML.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>

namespace velto::ui {

/// One badge of a game: `icon` picks the picture ("windows", "mac", "linux", "deck", "controller"),
/// `label` is its text and accessible description.
struct GameBadge {
    Q_GADGET
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString label MEMBER label)
public:
    QString icon;
    QString label;
    bool operator==(const GameBadge&) const = default;
};

/// One hint of the Play-mode hint bar: the controller button's name and the action it runs.
struct ButtonHintRow {
    Q_GADGET
    Q_PROPERTY(QString glyph MEMBER glyph)
    Q_PROPERTY(QString action_text MEMBER action_text)
public:
    QString glyph;
    QString action_text;
    bool operator==(const ButtonHintRow&) const = default;
};

/// One row of the menu overlay.
struct MenuRow {
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(bool adjustable MEMBER adjustable)
public:
    QString label;
    QString value;
    bool adjustable = false;
    bool operator==(const MenuRow&) const = default;
};

/// One key of the on-screen keyboard, placed by row, first column and width in columns.
struct KeyboardKey {
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(int column MEMBER column)
    Q_PROPERTY(int row MEMBER row)
    Q_PROPERTY(int span MEMBER span)
public:
    QString label;
    int column = 0;
    int row = 0;
    int span = 1;
    bool operator==(const KeyboardKey&) const = default;
};

/// One program found by a folder scan.
struct FoundProgram {
    Q_GADGET
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool ticked MEMBER ticked)
public:
    QString path;
    QString name;
    bool ticked = false;
    bool operator==(const FoundProgram&) const = default;
};

/// One row of the Manage-mode library filter list.
struct LibraryFilterEntry {
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool selected MEMBER selected)
public:
    QString label;
    bool selected = false;
    bool operator==(const LibraryFilterEntry&) const = default;
};

/// One row of the Controller settings page.
struct ControllerRowEntry {
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString value MEMBER value)
public:
    QString label;
    QString value;
    bool operator==(const ControllerRowEntry&) const = default;
};

/// One game as the grid, the Manage table and the Play home show it.
struct GameTile {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString year MEMBER year)
    Q_PROPERTY(QString platform MEMBER platform)
    Q_PROPERTY(QString developer MEMBER developer)
    Q_PROPERTY(QString publisher MEMBER publisher)
    Q_PROPERTY(QString store MEMBER store)
    Q_PROPERTY(QString play_time MEMBER play_time)
    Q_PROPERTY(QString last_played MEMBER last_played)
    Q_PROPERTY(QString accessible_label MEMBER accessible_label)
    Q_PROPERTY(QImage cover MEMBER cover)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor text_color MEMBER text_color)
    Q_PROPERTY(bool favorite MEMBER favorite)
    Q_PROPERTY(bool has_cover MEMBER has_cover)
    Q_PROPERTY(bool installed MEMBER installed)
    Q_PROPERTY(bool loaded MEMBER loaded)
public:
    QString title;
    QString subtitle;
    QString year;
    QString platform;
    QString developer;
    QString publisher;
    QString store;
    QString play_time;
    QString last_played;
    QString accessible_label;
    QImage cover;
    int index = 0;
    QColor background;
    QColor text_color;
    bool favorite = false;
    bool has_cover = false;
    bool installed = false;
    bool loaded = false;
    // Pictures compare by identity: a pixel comparison would cost more than the row update it avoids.
    bool operator==(const GameTile& other) const {
        return title == other.title && subtitle == other.subtitle && year == other.year &&
               platform == other.platform && developer == other.developer && publisher == other.publisher &&
               store == other.store && play_time == other.play_time && last_played == other.last_played &&
               accessible_label == other.accessible_label && cover.cacheKey() == other.cover.cacheKey() &&
               index == other.index && background == other.background && text_color == other.text_color &&
               favorite == other.favorite && has_cover == other.has_cover && installed == other.installed &&
               loaded == other.loaded;
    }
};

/// A row of one text (a button label, a figure line).
struct TextRow {
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
public:
    QString text;
    bool operator==(const TextRow&) const = default;
};

/// A row of one picture (a candidate cover).
struct PictureRow {
    Q_GADGET
    Q_PROPERTY(QImage image MEMBER image)
public:
    QImage image;
    bool operator==(const PictureRow& other) const { return image.cacheKey() == other.image.cacheKey(); }
};

/// A row of one tick (a picture kind chosen for download).
struct TickRow {
    Q_GADGET
    Q_PROPERTY(bool ticked MEMBER ticked)
public:
    bool ticked = false;
    bool operator==(const TickRow&) const = default;
};

}  // namespace velto::ui
