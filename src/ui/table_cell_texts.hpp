// TableCellTexts: the ten cell texts of one Manage table row, taken from the row's game record and
// placed side by side at the column widths. With the software renderer it draws them itself, as one
// node, exactly as ten one-line text elements would draw: a frame of the table then costs one node a
// row instead of ten, which is most of what a scroll jump costs there. With a graphics card the
// table's own text elements draw the texts this item composes (`texts`, `colors`, `cell_x`).
#pragma once

#include "ui/rows.hpp"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace velto::ui {

class TableCellTexts : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    /// The game shown (a GameTile record); anything else counts as a game whose data has not arrived.
    Q_PROPERTY(QVariant tile READ tile WRITE set_tile NOTIFY tile_changed FINAL)
    /// The widths of the columns title, platform, year, developer, publisher, store, installed, play
    /// time, last played and favourite (a list of numbers); missing ones count as 0.
    Q_PROPERTY(QVariant column_widths READ column_widths WRITE set_column_widths NOTIFY column_widths_changed FINAL)
    /// Whether the item draws the texts itself; otherwise it only composes them for others to draw.
    Q_PROPERTY(bool painted READ painted WRITE set_painted NOTIFY painted_changed FINAL)
    // The palette: the title's colour, the other texts', the installed game's "Yes" and the star's.
    Q_PROPERTY(QColor text_color MEMBER text_color_ WRITE set_text_color NOTIFY palette_changed FINAL)
    Q_PROPERTY(QColor muted_color MEMBER muted_color_ WRITE set_muted_color NOTIFY palette_changed FINAL)
    Q_PROPERTY(QColor installed_color MEMBER installed_color_ WRITE set_installed_color NOTIFY palette_changed FINAL)
    Q_PROPERTY(QColor accent_color MEMBER accent_color_ WRITE set_accent_color NOTIFY palette_changed FINAL)
    /// The ten texts and their colours, in column order.
    Q_PROPERTY(QStringList texts READ texts NOTIFY texts_changed FINAL)
    Q_PROPERTY(QList<QColor> colors READ colors NOTIFY texts_changed FINAL)
    /// Each cell's x in the item, in column order: side by side from 0, at the column widths.
    Q_PROPERTY(QList<qreal> cell_x READ cell_x NOTIFY column_widths_changed FINAL)

public:
    static constexpr int CELLS = 10;
    /// The cell drawn centred in its column (the favourite star); the others are left-aligned.
    static constexpr int CENTRED_CELL = 9;
    static constexpr int FONT_PIXELS = 13;
    /// How far short of its column a left-aligned cell's text is cut, so that neighbours never run together.
    static constexpr qreal END_GAP = 8;

    explicit TableCellTexts(QQuickItem* parent = nullptr);

    QVariant tile() const { return tile_; }
    void set_tile(const QVariant& tile);
    QVariant column_widths() const { return QVariant::fromValue(widths_); }
    void set_column_widths(const QVariant& widths);
    bool painted() const { return painted_; }
    void set_painted(bool painted);
    void set_text_color(const QColor& color);
    void set_muted_color(const QColor& color);
    void set_installed_color(const QColor& color);
    void set_accent_color(const QColor& color);

    QStringList texts() const;
    QList<QColor> colors() const;
    QList<qreal> cell_x() const;
    /// Whether cell `cell` is cut short with an ellipsis when drawn.
    Q_INVOKABLE bool truncated(int cell);

Q_SIGNALS:
    void tile_changed();
    void column_widths_changed();
    void painted_changed();
    void palette_changed();
    void texts_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
public:
    /// One cell as drawn: its text cut to its width, shaped, and where its line starts.
    struct Shaped {
        QList<QGlyphRun> runs;
        QPointF origin;
        bool elided = false;
        bool valid = false;
    };

private:
    void set_palette_color(QColor& member, const QColor& color);
    void compose();
    const Shaped& shaped(int cell);
    void reshape();

    QVariant tile_;
    QList<qreal> widths_;
    bool painted_ = true;
    QColor text_color_;
    QColor muted_color_;
    QColor installed_color_;
    QColor accent_color_;
    std::array<QString, CELLS> texts_;
    std::array<QColor, CELLS> colors_;
    std::array<Shaped, CELLS> shaped_;
    QFont font_;
};

}  // namespace velto::ui
