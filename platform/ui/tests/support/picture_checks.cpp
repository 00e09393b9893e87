/*
 * Reads rendered pictures pixel by pixel; rectangleIn supplies the area in which the two counting
 * functions look.
 */
#include "picture_checks.h"

#include <QWidget>

namespace kobel::ui::test {

bool isOneColour(const QImage& image)
{
    // A null image has no pixel (0, 0) to compare with, so it counts as blank.
    if (image.isNull()) return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return false;
    return true;
}

int darkPixelsIn(const QImage& image, const QRect& area)
{
    // Clipping keeps pixel() inside the image; an area wholly outside becomes empty (top 0, bottom
    // -1) and counts 0.
    const QRect inside = area.intersected(image.rect());
    int dark = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100) ++dark;
    return dark;
}

int lightPixelsIn(const QImage& image, const QRect& area)
{
    const QRect inside = area.intersected(image.rect());
    int light = 0;
    // bottom() and right() are the last row and column inside, hence <=.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) > 200) ++light;
    return light;
}

QRect rectangleIn(const QWidget& top, const QWidget& widget)
{
    // A widget at (5, 5) in a panel at (10, 20) of `top` gives (15, 25).
    return QRect(widget.mapTo(&top, QPoint(0, 0)), widget.size());
}

}  // namespace kobel::ui::test
