// TableCellTexts: the ten cell texts of one Manage table row, taken from the row's game record and
// placed side by side at the column widths, and the colour of the row's background. It draws the texts
// itself, exactly as ten one-line text elements would draw: with the software renderer as one node, a
// frame of the table then costing one node a row instead of ten, which is most of what a scroll jump
// costs there; with a graphics card in the text nodes those elements would make, from the glyphs this
// item shaped, so that a row handed another game lays out no text elements. Not painted, the table's
// own text elements draw the texts this item composes (`texts`, `colors`, `cell_x`).
#pragma once

#include "ui/row_model.hpp"
#include "ui/rows.hpp"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace velto::storage {
struct GameRow;
}

namespace velto::ui {

class TableCellTexts : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    /// The game shown (a GameTile record); anything else counts as a game whose data has not arrived.
    Q_PROPERTY(QVariant tile READ tile WRITE set_tile NOTIFY tile_changed FINAL)
    /// A model of game tiles whose first tile is shown and followed as it changes, taken straight from
    /// the model (a table row's tiles, which a scroll hands another row); none leaves `tile` to say.
    Q_PROPERTY(QObject* tiles READ tiles WRITE set_tiles NOTIFY tiles_changed FINAL)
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
    /// Whether the row is the selected one, and the background's colours: the selected row's, and the
    /// tint of odd rows (a translucent colour over whatever the table is drawn on).
    Q_PROPERTY(bool selected MEMBER selected_ WRITE set_selected NOTIFY background_changed FINAL)
    Q_PROPERTY(QColor selected_color MEMBER selected_color_ WRITE set_selected_color NOTIFY background_changed FINAL)
    Q_PROPERTY(QColor tint_color MEMBER tint_color_ WRITE set_tint_color NOTIFY background_changed FINAL)
    /// The opaque colour the table is drawn over, when its host knows it; transparent when it does not.
    Q_PROPERTY(QColor backdrop MEMBER backdrop_ WRITE set_backdrop NOTIFY background_changed FINAL)
    /// The row's background: the selected colour, the tint on odd rows, else transparent. Over a known
    /// backdrop the tint is given as the opaque colour that it blends to there, pixel for pixel: the
    /// software renderer then fills the row once instead of clearing the window under it and blending
    /// the tint over that, and with a graphics card the rows' backgrounds are drawn with the opaque
    /// things, first, so that nothing translucent lies between one row's texts and the next row's and
    /// the renderer draws the texts of all rows of one colour together.
    Q_PROPERTY(QColor background READ background NOTIFY background_changed FINAL)
    /// Whether the item draws the row's background itself, under its texts: painted by the software
    /// renderer, and unless the row is selected, whose background's border the row's own rectangle draws.
    Q_PROPERTY(bool fills_background READ fills_background NOTIFY fills_background_changed FINAL)
    /// The game's grid index (-1 while the tiles hold no game) and its accessible label, from the record.
    Q_PROPERTY(int game_index READ game_index NOTIFY tile_changed FINAL)
    /// The grid index of the selected game (-1 for none), and whether it is this row's game: told
    /// only when that changes, which a scroll that hands the row another game seldom does.
    Q_PROPERTY(int selected_index MEMBER selected_index_ WRITE set_selected_index NOTIFY selected_index_changed FINAL)
    Q_PROPERTY(bool holds_selection READ holds_selection NOTIFY holds_selection_changed FINAL)
    Q_PROPERTY(QString accessible_label READ accessible_label NOTIFY tile_changed FINAL)
    /// The ten texts and their colours, in column order.
    Q_PROPERTY(QStringList texts READ texts NOTIFY texts_changed FINAL)
    /// The ten texts as the cells show them, in column order: each cut with an ellipsis where it does
    /// not fit its column (less the gap), the same for the text elements as for the painted cells.
    Q_PROPERTY(QStringList shown_texts READ shown_texts NOTIFY shown_texts_changed FINAL)
    Q_PROPERTY(QList<QColor> colors READ colors NOTIFY texts_changed FINAL)
    /// Each cell's x in the item, in column order: side by side from 0, at the column widths.
    Q_PROPERTY(QList<qreal> cell_x READ cell_x NOTIFY column_widths_changed FINAL)

public:
    static constexpr int CELLS = 10;
    /// The cell drawn centred in its column (the favourite star); the others are left-aligned, at the
    /// left edge whatever their text's direction.
    static constexpr int CENTRED_CELL = 9;
    static constexpr int FONT_PIXELS = 13;
    /// How far short of its column a left-aligned cell's text is cut, so that neighbours never run together.
    static constexpr qreal END_GAP = 8;
    /// How far a glyph may reach past its line or the start or end of its text when drawn.
    static constexpr qreal GLYPH_MARGIN = 4;

    explicit TableCellTexts(QQuickItem* parent = nullptr);

    QVariant tile() const { return QVariant::fromValue(game_); }
    void set_tile(const QVariant& tile);
    QObject* tiles() const;
    void set_tiles(QObject* tiles);
    QVariant column_widths() const { return QVariant::fromValue(widths_); }
    void set_column_widths(const QVariant& widths);
    bool painted() const { return painted_; }
    void set_painted(bool painted);
    void set_text_color(const QColor& color);
    void set_muted_color(const QColor& color);
    void set_installed_color(const QColor& color);
    void set_accent_color(const QColor& color);
    void set_selected(bool selected);
    void set_selected_color(const QColor& color);
    void set_tint_color(const QColor& color);
    void set_backdrop(const QColor& color);
    QColor background() const { return background_; }
    bool fills_background() const { return painted_ && software_ && !selected_; }
    int game_index() const { return game_index_; }
    void set_selected_index(int index);
    bool holds_selection() const { return holds_selection_; }
    QString accessible_label() const { return accessible_label_; }

    /// `tint` drawn over the opaque `backdrop` by the software renderer, as one opaque colour.
    static QColor blended(const QColor& tint, const QColor& backdrop);

    /// The titles of `rows` laid out as the table's title cells lay them out where they fit, shaped on
    /// whichever thread calls (the database thread, as it answers a page), so that the interface
    /// thread need not shape them as the rows scroll into view. Titles that take glyphs from a font
    /// other than the table's own are left out: only that font's handle is the same on every thread.
    /// Null without the interface's application object.
    class PreparedTitles;
    static std::shared_ptr<const PreparedTitles> prepare_titles(const std::vector<storage::GameRow>& rows);
    /// Keeps `titles` for the cells of this thread to take when they show them; a bounded number is
    /// kept, the oldest going first.
    static void keep_prepared_titles(const std::shared_ptr<const PreparedTitles>& titles);

    QStringList texts() const;
    QStringList shown_texts();
    QList<QColor> colors() const;
    QList<qreal> cell_x() const;
    /// Whether cell `cell` is cut short with an ellipsis when drawn.
    Q_INVOKABLE bool truncated(int cell);

Q_SIGNALS:
    void tile_changed();
    void tiles_changed();
    void column_widths_changed();
    void painted_changed();
    void palette_changed();
    void texts_changed();
    void shown_texts_changed();
    void background_changed();
    void fills_background_changed();
    void selected_index_changed();
    void holds_selection_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    /// Shapes the cells on this thread, ahead of the text nodes that the render thread makes of them:
    /// the titles laid out by the database thread, and the cells shaped before, are kept here.
    void updatePolish() override;

public:
    /// One cell as drawn: its text cut to its width, shaped, and where its line starts; a number
    /// that no other shaped cell of the process has, and the area its glyphs may ink, from the line's
    /// start (its runs' logical extent widened by the glyph margin; empty for no runs), and each run's
    /// letters' box from the line's start.
    struct Shaped {
        QString text;
        QList<QGlyphRun> runs;
        QList<QRectF> boxes;
        QPointF origin;
        bool elided = false;
        std::uint64_t serial = 0;
        QRectF ink;
    };

private:
    void set_palette_color(QColor& member, const QColor& color);
    void set_background_input(QColor& member, const QColor& color);
    void show_game(GameTile game);
    void take_first_tile();
    void compose();
    void update_background();
    void update_holds_selection();
    const Shaped& shaped(int cell);
    void shape_before_drawing();
    void reshape();

    GameTile game_;
    QPointer<RowModel<GameTile>> tiles_;
    QMetaObject::Connection follow_;
    int game_index_ = 0;
    int selected_index_ = -1;
    bool holds_selection_ = false;
    QString accessible_label_;
    QList<qreal> widths_;
    bool painted_ = true;
    // Whether the item's window draws with the software renderer, for which it paints; else it makes
    // text nodes. Until it is in a window, as though it were.
    bool software_ = true;
    QColor text_color_;
    QColor muted_color_;
    QColor installed_color_;
    QColor accent_color_;
    bool selected_ = false;
    QColor selected_color_;
    QColor tint_color_;
    QColor backdrop_;
    QColor background_{Qt::transparent};
    std::array<QString, CELLS> texts_;
    std::array<QColor, CELLS> colors_;
    // Each cell as drawn, shared with the cache and the other rows that show the same text; none
    // until it is asked for after its text or place changed.
    std::array<std::shared_ptr<const Shaped>, CELLS> shaped_;
    QFont font_;
};

}  // namespace velto::ui
