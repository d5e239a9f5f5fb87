// The gradient line of a CSS angle, and painting a rectangle with it.
#include "ui/css_gradient.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <numbers>

namespace velto::ui {

// Paints a rounded rectangle with a gradient at a CSS angle. The setters store a value only if it
// differs, then go through changed(), which emits the shared signal and schedules a repaint.
// paint() works out the gradient line afresh from the current angle and size, so no derived
// geometry can go stale.
GradientLine css_gradient_line(double degrees, double width, double height) {
    const double radians = degrees * std::numbers::pi / 180.0;
    const double dx = std::sin(radians);
    const double dy = -std::cos(radians);
    // Half the line's length, which puts the outermost corners at fractions 0 and 1. At 90° on 200
    // × 100 it is 100, so the line runs from (0, 50) to (200, 50).
    const double half = (std::abs(width * dx) + std::abs(height * dy)) / 2.0;
    const QPointF centre(width / 2.0, height / 2.0);
    const QPointF step(dx * half, dy * half);
    return {centre - step, centre + step};
}

AngledGradient::AngledGradient(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The painted picture follows the item's size; a zoom of the tile scales the picture.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void AngledGradient::changed() {
    Q_EMIT look_changed();
    update();
}

void AngledGradient::set_angle(qreal angle) {
    if (angle == angle_) return;
    angle_ = angle;
    changed();
}

void AngledGradient::set_stop_positions(const QVariantList& positions) {
    if (positions == positions_) return;
    positions_ = positions;
    changed();
}

void AngledGradient::set_stop_colors(const QVariantList& colors) {
    if (colors == colors_) return;
    colors_ = colors;
    changed();
}

void AngledGradient::set_radius(qreal radius) {
    if (radius == radius_) return;
    radius_ = radius;
    changed();
}

void AngledGradient::set_border_width(qreal width) {
    if (width == border_width_) return;
    border_width_ = width;
    changed();
}

void AngledGradient::set_border_color(const QColor& color) {
    if (color == border_color_) return;
    border_color_ = color;
    changed();
}

void AngledGradient::paint(QPainter* painter) {
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0) return;
    const GradientLine line = css_gradient_line(angle_, w, h);
    QLinearGradient gradient(line.start, line.end);
    gradient.setSpread(QGradient::PadSpread);
    // The lists are set separately and may differ in length for a while; positions without a
    // colour, or the reverse, are left out.
    const qsizetype stops = std::min(positions_.size(), colors_.size());
    for (qsizetype i = 0; i < stops; ++i) gradient.setColorAt(positions_[i].toReal(), colors_[i].value<QColor>());

    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(gradient);
    // The border lies inside the rectangle, as a bordered rectangle of the toolkit draws it.
    QRectF shape(0, 0, w, h);
    if (border_width_ > 0) {
        painter->setPen(QPen(border_color_, border_width_));
        // A pen is centred on its path: with a border of 4 on a width of 100, the path runs from 2
        // to 98 and the stroke covers 0 to 100.
        const qreal inset = border_width_ / 2;
        shape.adjust(inset, inset, -inset, -inset);
    } else {
        painter->setPen(Qt::NoPen);
    }
    // The radius is meant for the outer edge, so the path's is half a border less: 10 with a
    // border of 4 gives 8.
    const qreal corner = std::max<qreal>(0, radius_ - border_width_ / 2);
    painter->drawRoundedRect(shape, corner, corner);
}

}  // namespace velto::ui
