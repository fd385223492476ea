// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/HeatmapCardView.h"

#include "style/Colors.h"
#include "style/Theme.h"
#include "ui/common/Painting.h"
#include "ui/datacenter/GitHubStyleHeatmapView.h"

#include <QPainter>

#include <cmath>

namespace kelpling {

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
    return std::ceil(3 * m_scale);
}

QRectF HeatmapCardView::cardRect() const {
    const QSize h = m_heatmap->sizeHint();
    return {0, 0, qreal(h.width()) + 2 * 32, qreal(h.height()) + 2 * 16 * m_scale};
}

QSize HeatmapCardView::sizeHint() const {
    const QRectF card = cardRect();
    return ceilSize(card.width() + shadowMargin(), card.height() + shadowMargin());
}

void HeatmapCardView::relayout() {
    m_heatmap->setGeometry(QRect(QPoint(32, qRound(16 * m_scale)), m_heatmap->sizeHint()));
    resize(sizeHint());
    updateGeometry();
    update();
}

void HeatmapCardView::paintEvent(QPaintEvent*) {
    const bool dark = isDarkAppearance(this);
    const qreal radius = 19 * m_scale;
    const QRectF card = cardRect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintShadow(p, card, radius, 2 * m_scale, QPointF(0, 1 * m_scale),
                style::color::cardShadow(dark), ShapeAbove::Opaque);
    const QColor border = style::color::heatmapCardBorder(dark);
    p.setPen(QPen(border, 1));
    p.setBrush(style::color::heatmapCardFill(dark));
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace kelpling
