// ImageView: shows a decoded picture (a QImage window property or a picture role of a row).
#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace velto::ui {

// Makes QImage a known value type for the QML tools, so that picture properties are checked like others.
struct ForeignImage {
    Q_GADGET
    QML_FOREIGN(QImage)
    QML_ANONYMOUS
};

class ImageView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE set_image NOTIFY image_changed FINAL)
    Q_PROPERTY(FillMode fill_mode READ fill_mode WRITE set_fill_mode NOTIFY fill_mode_changed FINAL)
    Q_PROPERTY(qreal corner_radius READ corner_radius WRITE set_corner_radius NOTIFY corner_radius_changed FINAL)

public:
    /// Stretch fills the item; Fit shows the whole picture; Crop covers the item and cuts the rest;
    /// FitStart shows the whole picture against the item's left edge, centred vertically.
    enum FillMode { Stretch, Fit, Crop, FitStart };
    Q_ENUM(FillMode)

    explicit ImageView(QQuickItem* parent = nullptr);
    ~ImageView() override;

    /// Whether the windows draw with the software renderer, as far as it is known yet (a fallback to
    /// it for want of graphics is known once the first window exists); asked on the UI thread.
    static bool software_renderer();
    /// The picture in the form the renderer draws from: for the software renderer an opaque
    /// picture as 32-bit RGB, otherwise the picture as it is. A picture made off the UI thread can
    /// be given in this form there, so that showing it converts nothing on the UI thread.
    static QImage drawn_form(const QImage& picture, bool software);
    /// How many textures the views draw at the moment (each made once for all views of its pixels in
    /// a window, at one size where it is rounded), and how many were made since the process began.
    static std::size_t shared_textures_in_use();
    static std::uint64_t shared_textures_made();

    /// The pixels a drawn form was made from, and how they are laid out.
    struct DrawnFrom {
        const uchar* pixels = nullptr;
        int width = 0;
        int height = 0;
        qsizetype row_bytes = 0;
        QImage::Format format = QImage::Format_Invalid;
        static DrawnFrom of(const QImage& picture);
        bool operator==(const DrawnFrom&) const = default;
    };

    /// What a rounded picture was made for: the item's size, the fill mode, the radius and the device
    /// pixels to a logical pixel.
    struct RoundedFor {
        QSizeF size;
        FillMode fill_mode = Stretch;
        qreal radius = 0;
        qreal scale = 1;
        bool operator==(const RoundedFor&) const = default;
    };

    const QImage& image() const { return image_; }
    void set_image(const QImage& image);
    FillMode fill_mode() const { return fill_mode_; }
    void set_fill_mode(FillMode mode);
    /// Above 0, the picture is cut to the item's rectangle with corners of this radius: a real cut,
    /// whatever lies under the item shows through the corners. The rounded picture is made once per
    /// picture, size and fill mode, when it goes to the graphics card, and holds only the pixels in view.
    qreal corner_radius() const { return corner_radius_; }
    void set_corner_radius(qreal radius);

Q_SIGNALS:
    void image_changed();
    void fill_mode_changed();
    void corner_radius_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;

private:
    /// The picture as drawn with rounded corners: the part `source` of `picture`, drawn at `target`
    /// in an item of `item` size, in a picture of the item's size in device pixels (`scale` of them
    /// to a logical pixel) that is transparent outside the item's rectangle rounded by `radius`, its
    /// arcs blended over one device pixel.
    static QImage rounded_form(const QImage& picture, const QRectF& source, const QRectF& target, const QSizeF& item,
                               qreal radius, qreal scale);
    QImage image_;
    FillMode fill_mode_ = Stretch;
    qreal corner_radius_ = 0;
};

}  // namespace velto::ui
