// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/datacenter/YearHeatmapModel.h"

#include <QWidget>

namespace kelpling {

// "Less", the five level colours, "More", at the leading edge.
class HeatmapLegendView : public QWidget {
    Q_OBJECT

public:
    explicit HeatmapLegendView(qreal scale, QWidget* parent = nullptr);
    void setScale(qreal scale);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The swatch of a level, in the view's coordinates.
    QRectF swatchRect(int level) const;
    LegendGeometry layoutGeometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_scale;
};

} // namespace kelpling
