// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "style/Metrics.h"
#include "ui/datacenter/DataCenterContext.h"

#include <QDateTime>
#include <QWidget>

class QBoxLayout;

namespace kelpling {

class BusiestDaySummaryItem;
class GitHubStyleHeatmapView;
class HeatmapCardView;
class HeatmapLegendView;
class HorizontalScrollArea;
class SymbolButton;
class YearSummaryItem;

// The lower section of the data center: the title with the year switcher, the three year
// figures, the heatmap card in its sideways-scrolling area, and the legend. The shown year
// is that of the data center's selected date, which the switcher changes.
class YearOverviewView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal spacing = style::metrics::year::spacing;

    YearOverviewView(QDateTime& selectedDate, const DataCenterContext& context, qreal scale,
                     QWidget* parent = nullptr);

    void setScale(qreal scale);
    qreal scale() const { return m_scale; }
    int shownYear() const;
    // The switcher's actions: a year back (-1) or forward (+1).
    void shiftYear(int step);

    SymbolButton* previousYearButton() const { return m_previous; }
    SymbolButton* nextYearButton() const { return m_next; }
    GitHubStyleHeatmapView* heatmap() const { return m_heatmap; }
    HeatmapCardView* heatmapCard() const { return m_card; }
    HorizontalScrollArea* scrollArea() const { return m_scroll; }
    HeatmapLegendView* legend() const { return m_legend; }
    YearSummaryItem* activeDaysItem() const { return m_activeDays; }
    YearSummaryItem* longestStreakItem() const { return m_streak; }
    BusiestDaySummaryItem* busiestDayItem() const { return m_busiest; }
    QString yearText() const;

Q_SIGNALS:
    void selectedDateChanged(const QDateTime& date);

protected:
protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyScale();
    // The shown year's heatmap scrolled so that today is in view (the current year) or to
    // January (another year).
    void scrollToShownDay();
    void scrollToShownDayLater();
    void historyChanged();

    QDateTime& m_selectedDate;
    DataCenterContext m_context;
    qreal m_scale;
    QBoxLayout* m_layout = nullptr;
    QBoxLayout* m_header = nullptr;
    QBoxLayout* m_figures = nullptr;
    QWidget* m_title = nullptr;
    QWidget* m_year = nullptr;
    SymbolButton* m_previous = nullptr;
    SymbolButton* m_next = nullptr;
    YearSummaryItem* m_activeDays = nullptr;
    YearSummaryItem* m_streak = nullptr;
    BusiestDaySummaryItem* m_busiest = nullptr;
    GitHubStyleHeatmapView* m_heatmap = nullptr;
    HeatmapCardView* m_card = nullptr;
    HorizontalScrollArea* m_scroll = nullptr;
    HeatmapLegendView* m_legend = nullptr;
    bool m_scrolledOnce = false;
};

} // namespace kelpling
