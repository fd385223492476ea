#pragma once

#include <QPointF>
#include <QRectF>

namespace kelpling {

// Qt and X11 measure global positions top-down from the top-left corner of the virtual
// desktop. The global screen coordinates that the input and pet code use instead have
// their origin at the bottom-left corner of the main screen, with y growing upwards.
// Every backend converts with these two functions, once, where the value is read.

// `mainScreen` is the main screen's rectangle in top-down global coordinates.
inline QPointF toBottomLeft(const QPointF& topDown, const QRectF& mainScreen) {
    return {topDown.x() - mainScreen.x(), mainScreen.y() + mainScreen.height() - topDown.y()};
}

// The result's origin is the bottom-left corner of the rectangle.
inline QRectF toBottomLeft(const QRectF& topDown, const QRectF& mainScreen) {
    return {topDown.x() - mainScreen.x(),
            mainScreen.y() + mainScreen.height() - (topDown.y() + topDown.height()),
            topDown.width(), topDown.height()};
}

} // namespace kelpling
