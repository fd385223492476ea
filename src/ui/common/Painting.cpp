// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/common/Painting.h"

#include <QRegion>
#include <QtMath>

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kelpling {

// Draws soft shadows and gathers the small text and geometry calculations that painted widgets
// share. A shadow is a few translucent rounded rectangles laid over each other, optionally clipped
// away where an opaque shape will cover them. The text helpers all measure with the font's own
// metrics, so a baseline computed from them agrees with the reported heights.
void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, qreal blur,
                 const QPointF& offset, const QColor& color, ShapeAbove above) {
    if (blur <= 0 || color.alpha() == 0)
        return;
    // Stacked rings of equal opacity: the sum reaches `color` under the shape and falls off
    // step by step towards the outer edge.
    constexpr int steps = 4;
    QColor layer = color;
    layer.setAlphaF(color.alphaF() / steps);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(layer);
    const QRectF base = rect.translated(offset);
    if (above == ShapeAbove::Opaque) {
        // The shape's inside, less its rounded corners and two points for its antialiased edge:
        // two whole-point rectangles, a cross.
        const auto inside = [](const QRectF& r) {
            // Only pixels wholly inside count, and QRect's corner is inclusive, hence the -1: a
            // span from 0.5 to 10.5 gives pixels 1 to 9.
            const QRect whole(QPoint(qCeil(r.left()), qCeil(r.top())),
                              QPoint(qFloor(r.right()) - 1, qFloor(r.bottom()) - 1));
            return whole.isValid() ? QRegion(whole) : QRegion();
        };
        const qreal edge = 2;
        const QRegion hidden = inside(rect.adjusted(radius, edge, -radius, -edge)) |
                               inside(rect.adjusted(edge, radius, -edge, -radius));
        const QRectF outer = base.adjusted(-blur - edge, -blur - edge, blur + edge, blur + edge);
        // Intersecting keeps a clip the caller has already set.
        painter.setClipRegion(QRegion(outer.toAlignedRect()) - hidden, Qt::IntersectClip);
    }
    for (int i = 1; i <= steps; ++i) {
        // With a blur of 8 the layers grow by 2, 4, 6 and 8; the radius grows along, so the
        // corners stay concentric.
        const qreal grow = blur * i / steps;
        painter.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow), radius + grow,
                                radius + grow);
    }
    painter.restore();
}

qreal textWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

qreal textHeight(const QFont& font) {
    const QFontMetricsF m(font);
    return m.ascent() + m.descent();
}

qreal textAscent(const QFont& font) {
    return QFontMetricsF(font).ascent();
}

void drawText(QPainter& painter, const QPointF& baselineLeft, const QFont& font,
              const QColor& color, const QString& text) {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(baselineLeft, text);
}

qreal centredBaseline(qreal top, qreal height, const QFont& font) {
    // With top 10, height 30, ascent 12 and descent 4 the baseline is 10 + 7 + 12 = 29.
    return top + (height - textHeight(font)) / 2 + textAscent(font);
}

QSize ceilSize(qreal w, qreal h) {
    // The small allowance absorbs floating-point noise: 12.0000001 gives 12, not 13.
    return {int(std::ceil(w - 1e-6)), int(std::ceil(h - 1e-6))};
}

QRect pixelRect(qreal x, qreal y, qreal w, qreal h) {
    // Position and size are rounded separately: x 0.6 and w 10.6 become 1 and 11, so the right
    // edge lands on 12 although it was at 11.2.
    return QRect(qRound(x), qRound(y), qRound(w), qRound(h));
}

QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace kelpling
