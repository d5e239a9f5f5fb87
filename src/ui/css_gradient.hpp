// Where a CSS-style linear gradient starts and ends on a rectangle, and the item that fills a
// (rounded) rectangle with one: the angled sheens of the game grid's case styles.
#pragma once

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velto::ui {

struct GradientLine {
    QPointF start;  ///< fraction 0
    QPointF end;    ///< fraction 1
};

/// The gradient line of an angle in degrees on a `width` × `height` rectangle, y pointing down: it runs
/// through the centre in the direction (sin a, −cos a) (0° upwards, 90° to the right), and is as long
/// as the perpendiculars through two opposite corners are apart.
GradientLine css_gradient_line(double degrees, double width, double height);

/// A rectangle with rounded corners, an optional border and a linear gradient at any angle. Before the
/// first stop the first colour holds, after the last the last one.
class AngledGradient : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal angle READ angle WRITE set_angle NOTIFY look_changed FINAL)
    Q_PROPERTY(QVariantList stop_positions READ stop_positions WRITE set_stop_positions NOTIFY look_changed FINAL)
    Q_PROPERTY(QVariantList stop_colors READ stop_colors WRITE set_stop_colors NOTIFY look_changed FINAL)
    Q_PROPERTY(qreal radius READ radius WRITE set_radius NOTIFY look_changed FINAL)
    Q_PROPERTY(qreal border_width READ border_width WRITE set_border_width NOTIFY look_changed FINAL)
    Q_PROPERTY(QColor border_color READ border_color WRITE set_border_color NOTIFY look_changed FINAL)

public:
    explicit AngledGradient(QQuickItem* parent = nullptr);

    qreal angle() const { return angle_; }
    void set_angle(qreal angle);
    const QVariantList& stop_positions() const { return positions_; }
    void set_stop_positions(const QVariantList& positions);
    const QVariantList& stop_colors() const { return colors_; }
    void set_stop_colors(const QVariantList& colors);
    qreal radius() const { return radius_; }
    void set_radius(qreal radius);
    qreal border_width() const { return border_width_; }
    void set_border_width(qreal width);
    const QColor& border_color() const { return border_color_; }
    void set_border_color(const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void look_changed();

private:
    void changed();

    qreal angle_ = 180;
    QVariantList positions_;
    QVariantList colors_;
    qreal radius_ = 0;
    qreal border_width_ = 0;
    QColor border_color_;
};

}  // namespace velto::ui
