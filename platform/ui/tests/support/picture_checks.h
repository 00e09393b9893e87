#pragma once
// What a test can check in a rendered window's picture: that something is drawn at
// all, and that text stands where a control is.

#include <QImage>
#include <QRect>

class QWidget;

namespace kobel::ui::test {

// Whether every pixel of the image has the same colour (a blank picture).
bool isOneColour(const QImage& image);

// The number of dark pixels (grey level below 100, as text is drawn) inside the
// rectangle of the image.
int darkPixelsIn(const QImage& image, const QRect& area);

// The number of light pixels (grey level above 200, as text on a highlight is drawn).
int lightPixelsIn(const QImage& image, const QRect& area);

// The rectangle of a widget inside the picture of `top`, one of its ancestors.
QRect rectangleIn(const QWidget& top, const QWidget& widget);

}  // namespace kobel::ui::test
