// ImageView: draws its picture by its fill mode from a texture that every view of the same pixels shares.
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
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velto::ui {

namespace {

/// The transparent pixels a rounded picture holds around the item's rectangle, on each side.
constexpr int ROUNDED_MARGIN = 1;

/// What a view's texture is made from: the pixels of its picture and, for a rounded picture, what it
/// was rounded for; in one window, whose renderer alone may draw the texture.
struct TextureKey {
    QQuickWindow* window = nullptr;
    ImageView::DrawnFrom from;
    std::optional<ImageView::RoundedFor> rounded;
    bool operator==(const TextureKey&) const = default;
};

/// How many textures no view draws any more each window keeps for a view that takes one up again
/// (a cover that scrolls out of view and back, or from one row to the next). Few: each keeps its
/// picture's pixels, which the grid's cover cache no longer counts once it has let the cover go.
constexpr std::size_t MOST_IDLE_TEXTURES = 8;

/// The textures of the pictures being shown, by what each was made from, so that views showing one
/// picture (games whose covers are one file, each with a picture of its own over the same decoded
/// pixels) draw from one texture of it: a row that scrolls into view with covers already shown
/// elsewhere converts and uploads nothing. A texture is counted by the nodes that draw it; one that
/// none draws is deleted once the window's scene has been synchronised, on the renderer's thread,
/// unless it is among the few last let go, so that a view taking it up in the same or a later frame
/// keeps it. It holds its source, so that no other picture can take the address of those pixels
/// while it lives.
class SharedTextures {
public:
    QSGTexture* take(const TextureKey& key, const QImage& picture, const std::function<QImage()>& form) {
        const std::scoped_lock hold(lock_);
        follow(key.window);
        Texture& texture = textures_[key];
        if (!texture.texture) {
            texture.source = picture;
            texture.texture.reset(key.window->createTextureFromImage(form()));
            ++made_;
        }
        ++texture.users;
        return texture.texture.get();
    }

    void give_back(const TextureKey& key) {
        const std::scoped_lock hold(lock_);
        const auto found = textures_.find(key);
        if (found != textures_.end() && --found->second.users == 0) found->second.idle_since = ++let_go_;
    }

    std::size_t in_use() {
        const std::scoped_lock hold(lock_);
        return static_cast<std::size_t>(std::ranges::count_if(textures_, [](const auto& entry) { return entry.second.users > 0; }));
    }

    std::uint64_t made() {
        const std::scoped_lock hold(lock_);
        return made_;
    }

private:
    struct Texture {
        QImage source;
        std::unique_ptr<QSGTexture> texture;
        int users = 0;
        std::uint64_t idle_since = 0;
    };
    struct Hash {
        std::size_t operator()(const TextureKey& key) const {
            return std::hash<const uchar*>()(key.from.pixels) ^ (std::hash<QQuickWindow*>()(key.window) << 1);
        }
    };

    /// Deletes the textures of `window` that no view draws, but for the `keep` last let go.
    void prune(QQuickWindow* window, std::size_t keep) {
        const std::scoped_lock hold(lock_);
        std::vector<std::uint64_t> idle;
        for (const auto& [key, texture] : textures_)
            if (key.window == window && texture.users == 0) idle.push_back(texture.idle_since);
        if (idle.size() <= keep) return;
        std::ranges::sort(idle, std::greater<>());
        const std::uint64_t oldest_kept = keep > 0 ? idle[keep - 1] : std::numeric_limits<std::uint64_t>::max();
        std::erase_if(textures_, [&](const auto& entry) {
            return entry.first.window == window && entry.second.users == 0 && entry.second.idle_since < oldest_kept;
        });
    }

    /// Prunes the textures of `window` after each synchronisation of its scene, on the renderer's thread,
    /// and lets go of all of them when its scene graph goes.
    void follow(QQuickWindow* window) {
        if (!followed_.insert(window).second) return;
        QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [this, window] { prune(window, MOST_IDLE_TEXTURES); },
                         Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, window, [this, window] { prune(window, 0); },
                         Qt::DirectConnection);
        QObject::connect(window, &QObject::destroyed, [this, window] {
            const std::scoped_lock hold(lock_);
            followed_.erase(window);
            std::erase_if(textures_, [&](const auto& entry) { return entry.first.window == window; });
        });
    }

    std::mutex lock_;
    std::unordered_map<TextureKey, Texture, Hash> textures_;
    std::unordered_set<QQuickWindow*> followed_;
    std::uint64_t made_ = 0;
    std::uint64_t let_go_ = 0;
};

SharedTextures& shared_textures() {
    static SharedTextures textures;
    return textures;
}

/// A child of a view's image node that holds the node's share of its texture, and gives it back when
/// the scene graph deletes the node (with its children), wherever and whenever that happens.
class TextureShare : public QSGNode {
public:
    explicit TextureShare(TextureKey key) : key_(std::move(key)) {}
    ~TextureShare() override { shared_textures().give_back(key_); }
    const TextureKey& key() const { return key_; }

private:
    TextureKey key_;
};

/// Whether the software renderer would draw `picture` from a converted copy.
bool needs_conversion(const QImage& picture, bool software) {
    return software && !picture.isNull() && !picture.hasAlphaChannel() && picture.format() != QImage::Format_RGB32;
}

}  // namespace

ImageView::ImageView(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

ImageView::~ImageView() = default;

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

std::size_t ImageView::shared_textures_in_use() { return shared_textures().in_use(); }

std::uint64_t ImageView::shared_textures_made() { return shared_textures().made(); }

ImageView::DrawnFrom ImageView::DrawnFrom::of(const QImage& picture) {
    return {picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(), picture.format()};
}

void ImageView::set_image(const QImage& image) {
    if (image.cacheKey() == image_.cacheKey()) return;
    image_ = image;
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
    Q_EMIT corner_radius_changed();
    update();
}

QImage ImageView::rounded_form(const QImage& picture, const QRectF& source, const QRectF& target, const QSizeF& item,
                               qreal radius, qreal scale) {
    // The item's rectangle in the picture's pixels, a transparent pixel in from each side: the
    // renderer puts the picture on whole pixels of the window, and an edge of the item that ends
    // inside a pixel would lose that pixel at the picture's own edge while its arc stayed put. Inside
    // the picture, the edges and the arcs move together.
    const double m = ROUNDED_MARGIN;
    const double w = item.width() * scale, h = item.height() * scale;
    const QSize size(qCeil(w - 0.01) + 2 * ROUNDED_MARGIN, qCeil(h - 0.01) + 2 * ROUNDED_MARGIN);
    QImage form(size, QImage::Format_ARGB32_Premultiplied);
    form.fill(Qt::transparent);
    {
        QPainter painter(&form);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(target.topLeft() * scale + QPointF(m, m), target.size() * scale), picture, source);
    }
    const double right = m + w, bottom = m + h;
    // Each pixel keeps the share of it that lies inside the item: along the last column and row of
    // an item that ends inside a pixel, and in each corner's square, the share within the radius of
    // the arc's centre, measured at the pixel's centre over one pixel's width.
    const double r = std::min({radius * scale, w / 2, h / 2});
    const auto fade = [&](int x, int y, double keep) {
        if (keep >= 1.0) return;
        auto* line = reinterpret_cast<QRgb*>(form.scanLine(y));
        const QRgb pixel = line[x];
        const auto part = [keep](int channel) { return static_cast<int>(channel * keep + 0.5); };
        line[x] = qRgba(part(qRed(pixel)), part(qGreen(pixel)), part(qBlue(pixel)), part(qAlpha(pixel)));
    };
    const int last_x = qCeil(right) - 1, last_y = qCeil(bottom) - 1;
    for (int y = static_cast<int>(m); y <= last_y; ++y) fade(last_x, y, std::clamp(right - last_x, 0.0, 1.0));
    for (int x = static_cast<int>(m); x <= last_x; ++x) fade(x, last_y, std::clamp(bottom - last_y, 0.0, 1.0));
    for (const bool at_right : {false, true}) {
        for (const bool at_bottom : {false, true}) {
            const double cx = at_right ? right - r : m + r;
            const double cy = at_bottom ? bottom - r : m + r;
            const int x_from = at_right ? std::max(0, qFloor(cx)) : static_cast<int>(m);
            const int x_to = at_right ? last_x + 1 : std::min(size.width(), qCeil(cx));
            const int y_from = at_bottom ? std::max(0, qFloor(cy)) : static_cast<int>(m);
            const int y_to = at_bottom ? last_y + 1 : std::min(size.height(), qCeil(cy));
            for (int y = y_from; y < y_to; ++y) {
                const double py = y + 0.5;
                if (at_bottom ? py <= cy : py >= cy) continue;
                for (int x = x_from; x < x_to; ++x) {
                    const double px = x + 0.5;
                    if (at_right ? px <= cx : px >= cx) continue;
                    fade(x, y, std::clamp(r - std::hypot(px - cx, py - cy) + 0.5, 0.0, 1.0));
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
        return nullptr;
    }
    if (node == nullptr) {
        node = window()->createImageNode();
        node->setOwnsTexture(false);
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

    // A rounded picture holds the part in view at the item's size, so it is another texture when the
    // size, the fill mode or the radius changes, besides when the picture does. A new picture of the
    // same pixels (another game's tile showing the same cover) is the same texture.
    std::optional<RoundedFor> rounded;
    if (corner_radius_ > 0) rounded = RoundedFor{item.size(), fill_mode_, corner_radius_, window()->effectiveDevicePixelRatio()};
    TextureKey key{window(), DrawnFrom::of(image_), rounded};
    auto* share = dynamic_cast<TextureShare*>(node->firstChild());
    if (share == nullptr || share->key() != key) {
        const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        QSGTexture* texture = shared_textures().take(key, image_, [&] {
            if (rounded) return rounded_form(image_, source, target, item.size(), rounded->radius, rounded->scale);
            return drawn_form(image_, software);
        });
        node->setTexture(texture);
        // Taken before the old share goes, so that a node drawing the same texture again keeps it.
        node->appendChildNode(new TextureShare(std::move(key)));
        if (share != nullptr) {
            node->removeChildNode(share);
            delete share;
        }
    }
    if (rounded) {
        // The rounded picture has a pixel to each device pixel, from a pixel before the item's edges
        // to a pixel past them.
        const qreal margin = ROUNDED_MARGIN / rounded->scale;
        const QSizeF pixels = node->texture()->textureSize();
        target = QRectF(QPointF(-margin, -margin), pixels / rounded->scale);
        source = QRectF(QPointF(0, 0), pixels);
    }
    node->setRect(target);
    node->setSourceRect(source);
    node->setFiltering(QSGTexture::Linear);
    return node;
}

}  // namespace velto::ui
