#pragma once

#include "ui/datacenter/DataCenterContext.h"
#include "ui/datacenter/YearHeatmapModel.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>

class QBoxLayout;

namespace kelpling {

class Popover;
class SymbolButton;

// One day of the heatmap grid, drawn as a rounded square in its level colour.
struct DayCell {
    heatmap::DayData data;
    qreal size = 13;
    qreal cornerRadius = 3.2;
    bool isHovered = false;

    void paint(QPainter& painter, const QPointF& topLeft, bool isDark) const;
};

// Where things go in the heatmap at a scale: the weekday column on the left, then the
// month row (14 high, 6 below it) over the grid of 13-wide cells with gaps of 3.
struct HeatmapGeometry {
    qreal scale = 1;
    qreal weekdayWidth = 0; // the widest weekday label

    qreal cell() const { return 13 * scale; }
    qreal gap() const { return 3 * scale; }
    qreal gridLeft() const { return weekdayWidth + 5 * scale; }
    qreal gridTop() const { return (14 + 6) * scale; }
    // Cell k sits in column k / 7, row k % 7.
    QRectF cellRect(qsizetype index) const;
    qreal monthLabelX(int startColumn) const;
    // The label of a row: right-aligned in the weekday column, 3 higher than the row (the
    // column's blank head is one gap shorter than the month row and its space).
    QRectF weekdayLabelRect(int row) const;
    QSizeF size(int weeks) const;
    // The index of the cell under `point`, or -1 (gaps and empty positions included).
    qsizetype cellAt(const QPointF& point, qsizetype cellCount) const;
};

// The year's grid with month and weekday labels. Cells are rebuilt from the store at
// every paint, and only the columns inside the exposed area are drawn. Resting the pointer
// on an active day opens that day's detail popover beside the cell.
class GitHubStyleHeatmapView : public QWidget {
    Q_OBJECT

public:
    GitHubStyleHeatmapView(int year, const DataCenterContext& context, qreal scale,
                           QWidget* parent = nullptr);

    void setYear(int year);
    int year() const { return m_year; }
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

    HeatmapGeometry layoutGeometry() const;
    // The grid's cells as they are now, hover state included.
    QList<DayCell> cells() const;
    // The id of the hovered cell; empty when none is.
    const QString& hoveredCellId() const { return m_hoveredId; }
    Popover* popover() const { return m_popover; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void pointerMoved(const QPointF& position);
    void pointerLeftCell();

    int m_year;
    DataCenterContext m_context;
    qreal m_scale;
    qsizetype m_pointerCell = -1; // the cell position under the pointer
    QString m_hoveredId;
    Popover* m_popover = nullptr;
};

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
    void changeEvent(QEvent* event) override;

private:
    qreal shadowMargin() const;

    GitHubStyleHeatmapView* m_heatmap;
    qreal m_scale;
};

// Scrolls its content horizontally only, without scroll bars; a vertical wheel scrolls
// sideways too.
class HorizontalScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit HorizontalScrollArea(QWidget* parent = nullptr);
    // Height follows the content; width is whatever the layout gives.
    void fitHeightToContent();

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// "Less", the five level colours, "More", at the leading edge.
class HeatmapLegendView : public QWidget {
    Q_OBJECT

public:
    explicit HeatmapLegendView(qreal scale, QWidget* parent = nullptr);
    void setScale(qreal scale);
    QSize sizeHint() const override;
    // The swatch of a level, in the view's coordinates.
    QRectF swatchRect(int level) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal m_scale;
};

// A year figure: a small title over the value and its suffix on one baseline.
class YearSummaryItem : public QWidget {
    Q_OBJECT

public:
    YearSummaryItem(const QString& title, std::function<QString()> value, const QString& suffix,
                    qreal scale, QWidget* parent = nullptr);
    void setScale(qreal scale);
    QString title() const { return m_title; }
    QString value() const { return m_value(); }
    QString suffix() const { return m_suffix; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_title;
    std::function<QString()> m_value;
    QString m_suffix;
    qreal m_scale;
};

// The busiest-day figure; resting the pointer on its date opens that day's details.
class BusiestDaySummaryItem : public QWidget {
    Q_OBJECT

public:
    BusiestDaySummaryItem(const QString& title, std::function<std::optional<QDateTime>()> date,
                          const DataCenterContext& context, qreal scale, QWidget* parent = nullptr);
    void setScale(qreal scale);
    QString title() const { return m_title; }
    std::optional<QDateTime> date() const { return m_date(); }
    bool isHovered() const { return m_isHovered; }
    Popover* popover() const { return m_popover; }
    // Where the date text is, in the item's coordinates.
    QRectF valueRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRectF valueRect(const QString& text) const;
    void setHovered(bool hovered);

    QString m_title;
    std::function<std::optional<QDateTime>()> m_date;
    DataCenterContext m_context;
    qreal m_scale;
    bool m_pointerOnValue = false;
    bool m_isHovered = false;
    Popover* m_popover = nullptr;
};

// The lower section of the data center: the title with the year switcher, the three year
// figures, the heatmap card in its sideways-scrolling area, and the legend. The shown year
// is that of the data center's selected date, which the switcher changes.
class YearOverviewView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal spacing = 19;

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
    void changeEvent(QEvent* event) override;

private:
    void applyScale();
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
};

} // namespace kelpling
