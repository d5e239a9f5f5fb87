// ImageView: uploads its picture as a texture when the picture changes and draws it by its fill mode.
#include "ui/image_view.hpp"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>

namespace velto::ui {

ImageView::ImageView(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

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
    if (!software || picture.isNull() || picture.hasAlphaChannel()) return picture;
    return picture.convertToFormat(QImage::Format_RGB32);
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
        node->setTexture(window()->createTextureFromImage(drawn_form(image_, software)));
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
