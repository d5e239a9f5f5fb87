// ImageView: uploads its picture as a texture when the picture changes and draws it by its fill mode.
#include "ui/image_view.hpp"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>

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
    if (upload_) {
        const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        node->setTexture(window()->createTextureFromImage(take_drawn_form(software)));
        upload_ = false;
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
    node->setRect(target);
    node->setSourceRect(source);
    node->setFiltering(QSGTexture::Linear);
    return node;
}

}  // namespace velto::ui
