// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

namespace kelpling {

class GitHubStyleHeatmapView;

// The rounded card the heatmap sits on: 16 above and below, 32 left and right.
class HeatmapCardView : public QWidget {
    Q_OBJECT

public:
    HeatmapCardView(GitHubStyleHeatmapView* heatmap, qreal scale, QWidget* parent = nullptr);

    void setScale(qreal scale);
    // The card's rectangle; the widget is a little larger to hold the shadow.
    QRectF cardRect() const;
    GitHubStyleHeatmapView* heatmap() const { return m_heatmap; }
    // Resizes to the heatmap's current size.
    void relayout();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal shadowMargin() const;

    GitHubStyleHeatmapView* m_heatmap;
    qreal m_scale;
};

} // namespace kelpling
