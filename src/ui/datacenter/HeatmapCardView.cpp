// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/HeatmapCardView.h"

#include "style/Colors.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "ui/common/Painting.h"
#include "ui/datacenter/GitHubStyleHeatmapView.h"

#include <QPainter>

#include <cmath>

namespace kelpling {

namespace metrics = style::metrics;

// Draws a rounded card with a shadow behind the heatmap and sizes itself around it. relayout
// places the heatmap inside the padding at its size hint, then resizes this widget to the card
// plus the shadow margin. It runs at construction and in setScale, but does not follow the heatmap
// by itself: change the heatmap's scale or year first, then lay out the card.
HeatmapCardView::HeatmapCardView(GitHubStyleHeatmapView* heatmap, qreal scale, QWidget* parent)
    : QWidget(parent), m_heatmap(heatmap), m_scale(scale) {
    m_heatmap->setParent(this);
    relayout();
}

void HeatmapCardView::setScale(qreal scale) {
    m_scale = scale;
    relayout();
}

qreal HeatmapCardView::shadowMargin() const {
    // Room for the shadow below and to the right; the scroll area clips at the widget.
    return std::ceil(metrics::heatmap::cardShadowMargin * m_scale);
}

QRectF HeatmapCardView::cardRect() const {
    const QSize h = m_heatmap->sizeHint();
    // Only the vertical padding scales, and relayout must place the heatmap by the same rule. With
    // paddings of 32 and 16, an 800 x 120 heatmap at scale 1.5 gives a card of 864 x 168.
    return {0, 0, qreal(h.width()) + 2 * metrics::heatmap::cardPaddingX,
            qreal(h.height()) + 2 * metrics::heatmap::cardPaddingY * m_scale};
}

QSize HeatmapCardView::sizeHint() const {
    const QRectF card = cardRect();
    return ceilSize(card.width() + shadowMargin(), card.height() + shadowMargin());
}

void HeatmapCardView::relayout() {
    m_heatmap->setGeometry(QRect(QPoint(qRound(metrics::heatmap::cardPaddingX),
                                        qRound(metrics::heatmap::cardPaddingY * m_scale)),
                                 m_heatmap->sizeHint()));
    resize(sizeHint());
    updateGeometry();
    update();
}

void HeatmapCardView::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    const qreal radius = metrics::heatmap::cardRadius * m_scale;
    const QRectF card = cardRect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintShadow(p, card, radius, metrics::heatmap::cardShadowBlur * m_scale,
                QPointF(0, metrics::heatmap::cardShadowOffsetY * m_scale),
                style::color::cardShadow(dark), ShapeAbove::Opaque);
    const QColor border = style::color::heatmapCardBorder(dark);
    p.setPen(QPen(border, metrics::heatmap::cardBorderWidth));
    p.setBrush(style::color::heatmapCardFill(dark));
    // A pen is centred on its path, so the half-unit inset keeps a border one unit wide inside the
    // card.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace kelpling
