/*
 * Loads a bitmap resource as a list of icons, one per part file or one per slice of a single
 * picture; a missing resource or unreadable picture gives an empty list.
 */
#include "ui/ImageStrip.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>
#include "ui/Resources.h"

QList<QIcon> imageStrip(int bitmapId, int imageWidth, int imageHeight) {
    QList<QIcon> icons;
    const ImageResource* image = Resources::image(bitmapId);
    if (!image || imageWidth <= 0) return icons;
    if (!image->parts.empty()) {
        for (const QString& part : image->parts) icons.push_back(QIcon(part));
        return icons;
    }
    QPixmap strip(image->path);
    if (strip.isNull()) return icons;
    QImage source = strip.toImage();
    if (!source.hasAlphaChannel()) {
        QBitmap mask = QBitmap::fromImage(source.createMaskFromColor(source.pixel(0, 0), Qt::MaskInColor));
        strip.setMask(mask);
    }
    const int height = imageHeight > 0 ? std::min(imageHeight, strip.height()) : strip.height();
    // A remainder narrower than imageWidth is dropped: a 50 pixel strip cut at 16 gives 3 icons.
    for (int x = 0; x + imageWidth <= strip.width(); x += imageWidth)
        icons.push_back(QIcon(strip.copy(x, 0, imageWidth, height)));
    return icons;
}
