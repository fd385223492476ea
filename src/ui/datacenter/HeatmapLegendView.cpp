// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/HeatmapLegendView.h"

#include "style/Fonts.h"
#include "style/Theme.h"
#include "text/Texts.h"
#include "ui/common/Painting.h"

#include <QPainter>

namespace kelpling {

HeatmapLegendView::HeatmapLegendView(qreal scale, QWidget* parent)
    : QWidget(parent), m_scale(scale) {
    // Never narrower than its content: a crowded layout must not squeeze it.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

void HeatmapLegendView::setScale(qreal scale) {
    m_scale = scale;
    updateGeometry();
    update();
}

LegendGeometry HeatmapLegendView::layoutGeometry() const {
    const QFont font = uiFont(style::font::legendLabel, m_scale);
    return {m_scale, textWidth(font, text::drawTime("Less")),
            textWidth(font, text::drawTime("More")), textHeight(font)};
}

QRectF HeatmapLegendView::swatchRect(int level) const {
    return layoutGeometry().swatchRect(level, height());
}

// What its text and swatches take at the current scale: it grows with the scale and never
// holds on to a size it had before.
QSize HeatmapLegendView::sizeHint() const {
    const QSizeF size = layoutGeometry().size();
    return ceilSize(size.width(), size.height());
}

QSize HeatmapLegendView::minimumSizeHint() const {
    return sizeHint();
}

void HeatmapLegendView::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    const QFont font = uiFont(style::font::legendLabel, m_scale);
    const QColor color = heatmap::labelColor(dark);
    const LegendGeometry g = layoutGeometry();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal baseline = centredBaseline(0, height(), font);
    drawText(p, QPointF(0, baseline), font, color, text::drawTime("Less"));
    p.setPen(Qt::NoPen);
    for (int level = 0; level < heatmap::levelCount; ++level) {
        p.setBrush(heatmap::levelColor(level, dark));
        p.drawRoundedRect(g.swatchRect(level, height()), LegendGeometry::swatchRadius,
                          LegendGeometry::swatchRadius);
    }
    drawText(p, QPointF(g.moreX(), baseline), font, color, text::drawTime("More"));
}

} // namespace kelpling
