// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace kelpling {

// A soft drop shadow for a rounded rectangle: the shape moved by `offset` and faded out
// over `blur` pixels around it. Paint it before the shape itself. `above`: when the shape
// painted next is opaque, it hides everything under it, so the shadow skips the shape's inside (a
// large card's shadow then costs its rim, not four times its area).
enum class ShapeAbove { Opaque, SeeThrough };
void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, qreal blur,
                 const QPointF& offset, const QColor& color,
                 ShapeAbove above = ShapeAbove::SeeThrough);

// One line of text: its advance width and its height (ascent + descent) in a font.
qreal textWidth(const QFont& font, const QString& text);
qreal textHeight(const QFont& font);
qreal textAscent(const QFont& font);

// The baseline of a line of `font` vertically centred in [top, top + height).
qreal centredBaseline(qreal top, qreal height, const QFont& font);

// The smallest whole size holding w x h.
QSize ceilSize(qreal w, qreal h);

// The rectangle at (x, y), w x h, with each figure rounded to a whole pixel.
QRect pixelRect(qreal x, qreal y, qreal w, qreal h);

// `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

// Draws `text` with its baseline starting at `baselineLeft`.
void drawText(QPainter& painter, const QPointF& baselineLeft, const QFont& font,
              const QColor& color, const QString& text);

} // namespace kelpling
