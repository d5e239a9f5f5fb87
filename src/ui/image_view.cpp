// ImageView: uploads its picture as a texture when the picture changes and draws it by its fill mode.
#include "ui/image_view.hpp"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace velto::ui {

namespace {

/// The drawn forms of the pictures being shown, by the pixels each was made from, so that views
/// showing one picture (games whose covers are one file, each with a picture of its own over the
/// same decoded pixels) draw from one copy of it. A form is counted by the views that use it and
/// let go with the last of them; it holds its source, so that no other picture can take the
/// address of those pixels while it lives.
class SharedDrawnForms {
public:
    QImage take(const QImage& picture) {
        const std::scoped_lock hold(lock_);
        Form& form = forms_[ImageView::DrawnFrom::of(picture)];
        if (form.users++ == 0) form = {picture, ImageView::drawn_form(picture, true), 1};
        return form.drawn;
    }

    void give_back(const ImageView::DrawnFrom& from) {
        const std::scoped_lock hold(lock_);
        const auto found = forms_.find(from);
        if (found != forms_.end() && --found->second.users == 0) forms_.erase(found);
    }

    std::size_t held() {
        const std::scoped_lock hold(lock_);
        return forms_.size();
    }

private:
    struct Form {
        QImage source;
        QImage drawn;
        int users = 0;
    };
    struct Hash {
        std::size_t operator()(const ImageView::DrawnFrom& from) const { return std::hash<const uchar*>()(from.pixels); }
    };
    std::mutex lock_;
    std::unordered_map<ImageView::DrawnFrom, Form, Hash> forms_;
};

SharedDrawnForms& shared_drawn_forms() {
    static SharedDrawnForms forms;
    return forms;
}

/// Whether the software renderer would draw `picture` from a converted copy.
bool needs_conversion(const QImage& picture, bool software) {
    return software && !picture.isNull() && !picture.hasAlphaChannel() && picture.format() != QImage::Format_RGB32;
}

}  // namespace

ImageView::ImageView(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

ImageView::~ImageView() { let_go_of_drawn_form(); }

bool ImageView::software_renderer() {
    // The scene graph's backend is not among the graphics interfaces QQuickWindow::graphicsApi()
    // reports (that names the interface the hardware backend would use). It is known once chosen in
    // code or for the first window; before that a choice made in the environment is only there.
    const QString backend = QQuickWindow::sceneGraphBackend();
    if (!backend.isEmpty()) return backend == QLatin1String("software");
    QString chosen = qEnvironmentVariable("QT_QUICK_BACKEND");
    if (chosen.isEmpty()) chosen = qEnvironmentVariable("QMLSCENE_DEVICE");
    return chosen == QLatin1String("software");
}

QImage ImageView::drawn_form(const QImage& picture, bool software) {
    // The software renderer draws a texture's pixels as they are given, and would convert a packed
    // RGB picture on every frame: it gets the form it draws directly (no copy when it has it).
    if (!needs_conversion(picture, software)) return picture;
    return picture.convertToFormat(QImage::Format_RGB32);
}

std::size_t ImageView::shared_drawn_forms_held() { return shared_drawn_forms().held(); }

ImageView::DrawnFrom ImageView::DrawnFrom::of(const QImage& picture) {
    return {picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(), picture.format()};
}

QImage ImageView::take_drawn_form(bool software) {
    // Taken before the old one is given back, so that a view drawing the same picture again keeps its copy.
    const std::optional<DrawnFrom> before = std::exchange(drawn_from_, std::nullopt);
    QImage form = image_;
    if (needs_conversion(image_, software)) {
        drawn_from_ = DrawnFrom::of(image_);
        form = shared_drawn_forms().take(image_);
    }
    if (before) shared_drawn_forms().give_back(*before);
    return form;
}

void ImageView::let_go_of_drawn_form() {
    if (const std::optional<DrawnFrom> from = std::exchange(drawn_from_, std::nullopt)) shared_drawn_forms().give_back(*from);
}

void ImageView::set_image(const QImage& image) {
    if (image.cacheKey() == image_.cacheKey()) return;
    image_ = image;
    upload_ = true;
    Q_EMIT image_changed();
    update();
}

void ImageView::set_fill_mode(FillMode mode) {
    if (mode == fill_mode_) return;
    fill_mode_ = mode;
    Q_EMIT fill_mode_changed();
    update();
}

void ImageView::set_corner_radius(qreal radius) {
    radius = std::max(radius, qreal(0));
    if (radius == corner_radius_) return;
    corner_radius_ = radius;
    upload_ = true;
    Q_EMIT corner_radius_changed();
    update();
}

QImage ImageView::rounded_form(const QImage& picture, const QRectF& source, const QRectF& target, const QSizeF& item,
                               qreal radius, qreal scale) {
    const double w = item.width() * scale, h = item.height() * scale;
    const QSize size(std::max(1, qCeil(w - 0.01)), std::max(1, qCeil(h - 0.01)));
    QImage form(size, QImage::Format_ARGB32_Premultiplied);
    form.fill(Qt::transparent);
    {
        QPainter painter(&form);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(target.topLeft() * scale, target.size() * scale), picture, source);
    }
    // Each corner's square fades out along its arc: a pixel keeps the share of it that lies within
    // the radius of the arc's centre, measured at the pixel's centre over one pixel's width. The arcs
    // follow the item's own edges, which may end inside the last pixel of a row or column.
    const double r = std::min({radius * scale, w / 2, h / 2});
    for (const bool right : {false, true}) {
        for (const bool bottom : {false, true}) {
            const double cx = right ? w - r : r;
            const double cy = bottom ? h - r : r;
            const int x_from = right ? std::max(0, qFloor(cx)) : 0;
            const int x_to = right ? size.width() : std::min(size.width(), qCeil(cx));
            const int y_from = bottom ? std::max(0, qFloor(cy)) : 0;
            const int y_to = bottom ? size.height() : std::min(size.height(), qCeil(cy));
            for (int y = y_from; y < y_to; ++y) {
                const double py = y + 0.5;
                if (bottom ? py <= cy : py >= cy) continue;
                auto* line = reinterpret_cast<QRgb*>(form.scanLine(y));
                for (int x = x_from; x < x_to; ++x) {
                    const double px = x + 0.5;
                    if (right ? px <= cx : px >= cx) continue;
                    const double keep = std::clamp(r - std::hypot(px - cx, py - cy) + 0.5, 0.0, 1.0);
                    if (keep >= 1.0) continue;
                    const QRgb pixel = line[x];
                    const auto part = [keep](int channel) { return static_cast<int>(channel * keep + 0.5); };
                    line[x] = qRgba(part(qRed(pixel)), part(qGreen(pixel)), part(qBlue(pixel)), part(qAlpha(pixel)));
                }
            }
        }
    }
    return form;
}

QSGNode* ImageView::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old_node);
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        let_go_of_drawn_form();
        upload_ = true;
        return nullptr;
    }
    if (node == nullptr) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        upload_ = true;
    }

    const QSizeF picture = image_.size();
    const QRectF item(0, 0, width(), height());
    QRectF target = item;
    QRectF source(QPointF(0, 0), picture);
    if (fill_mode_ == Fit || fill_mode_ == FitStart) {
        const QSizeF fitted = picture.scaled(item.size(), Qt::KeepAspectRatio);
        const double left = fill_mode_ == Fit ? (width() - fitted.width()) / 2 : 0;
        target = QRectF(QPointF(left, (height() - fitted.height()) / 2), fitted);
    } else if (fill_mode_ == Crop) {
        const QSizeF cut = item.size().scaled(picture, Qt::KeepAspectRatio);
        source = QRectF(QPointF((picture.width() - cut.width()) / 2, (picture.height() - cut.height()) / 2), cut);
    }

    // A rounded picture holds the part in view at the item's size, so it is made again when the size,
    // the fill mode or the radius changes, besides when the picture does.
    std::optional<RoundedFor> rounded;
    if (corner_radius_ > 0) rounded = RoundedFor{item.size(), fill_mode_, corner_radius_, window()->effectiveDevicePixelRatio()};
    if (rounded != rounded_for_) upload_ = true;
    if (upload_) {
        if (rounded) {
            let_go_of_drawn_form();
            node->setTexture(window()->createTextureFromImage(
                rounded_form(image_, source, target, item.size(), rounded->radius, rounded->scale)));
        } else {
            const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
            node->setTexture(window()->createTextureFromImage(take_drawn_form(software)));
        }
        rounded_for_ = rounded;
        upload_ = false;
    }
    if (rounded) {
        // The rounded picture has a pixel to each device pixel; the item ends where its last one does.
        target = item;
        source = QRectF(QPointF(0, 0), item.size() * rounded->scale);
    }
    node->setRect(target);
    node->setSourceRect(source);
    node->setFiltering(QSGTexture::Linear);
    return node;
}

}  // namespace velto::ui
