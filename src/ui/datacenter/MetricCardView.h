// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "style/Metrics.h"
#include "ui/datacenter/DataCenterContext.h"
#include "ui/datacenter/TodayInsightModel.h"

#include <QWidget>

#include <functional>

namespace kelpling {

// A 24-bar chart of one quantity per hour, bottom-aligned, taking its whole size. It asks
// its source for the bars at every paint.
class SimpleBarChartView : public QWidget {
    Q_OBJECT

public:
    explicit SimpleBarChartView(QWidget* parent = nullptr);

    void setDataSource(std::function<QList<HourlyChartData>()> source);
    void setColor(const QColor& color);
    QList<HourlyChartData> data() const;
    QColor color() const { return m_color; }

    static void paintBars(QPainter& painter, const QRectF& area, const QList<HourlyChartData>& data,
                          const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QList<HourlyChartData>()> m_source;
    QColor m_color;
};

// One of today's cards: icon and title, today's total, and the hourly chart.
class MetricCardView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal cardWidth = style::metrics::card::width;
    static constexpr qreal cardHeight = style::metrics::card::height;
    static constexpr qreal margin = style::metrics::card::margin;
    static constexpr qreal rowSpacing = style::metrics::card::rowSpacing;
    static constexpr qreal chartHeight = style::metrics::card::chartHeight;
    static constexpr qreal cornerRadius = style::metrics::card::cornerRadius;

    MetricCardView(insight::Metric metric, const DataCenterContext& context, qreal scale,
                   QWidget* parent = nullptr);

    void setScale(qreal scale);
    qreal scale() const { return m_scale; }
    insight::Metric metric() const { return m_metric; }

    QString icon() const;
    QColor iconColor() const;
    QString title() const;
    qint64 totalValue() const;
    QString unit() const;
    QList<HourlyChartData> hourlyData() const;
    QColor strokeColor() const;
    SimpleBarChartView* chart() const { return m_chart; }
    // Whether the header also tells today's clicks (the pointer card, while the clicks card
    // is not shown), right-aligned.
    void setShowsClicks(bool shows);
    bool showsClicks() const { return m_showsClicks; }
    // The clicks text as the header shows it; empty when it does not.
    QString clicksText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    insight::Metric m_metric;
    DataCenterContext m_context;
    qreal m_scale;
    SimpleBarChartView* m_chart;
    bool m_showsClicks = false;
};

} // namespace kelpling
