// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "style/Metrics.h"
#include "ui/datacenter/DataCenterContext.h"

#include <QDateTime>
#include <QWidget>

class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace kelpling {

class TodayInsightView;
class YearOverviewView;

// The data center tab: today's insight over the year overview, at the top-leading corner
// of the space the tab offers. It owns the selected date, whose year the overview shows;
// a new view starts at the current instant, so returning to the tab shows this year.
class DataCenterView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal sectionSpacing = style::metrics::dataCenter::sectionSpacing;
    static constexpr qreal topPadding = style::metrics::dataCenter::topPadding;
    static constexpr qreal bottomPadding = style::metrics::dataCenter::bottomPadding;

    DataCenterView(const DataCenterContext& context, qreal scale, qreal horizontalPadding,
                   QWidget* parent = nullptr);
    ~DataCenterView() override;

    // `scale` multiplies the sizes of both sections; `horizontalPadding` is used as given.
    void setScale(qreal scale);
    void setHorizontalPadding(qreal padding);
    qreal scale() const { return m_scale; }
    qreal horizontalPadding() const { return m_horizontalPadding; }

    const QDateTime& selectedDate() const { return m_selectedDate; }
    TodayInsightView* todayInsight() const { return m_today; }
    // What scrolls the sections up and down.
    QScrollArea* scrollArea() const { return m_scroll; }
    YearOverviewView* yearOverview() const { return m_year; }

private:
    void applyLayout();

    DataCenterContext m_context;
    qreal m_scale;
    qreal m_horizontalPadding;
    QDateTime m_selectedDate;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QSpacerItem* m_sectionSpace = nullptr;
    QSpacerItem* m_bottomSpace = nullptr;
    TodayInsightView* m_today = nullptr;
    YearOverviewView* m_year = nullptr;
};

} // namespace kelpling
