#pragma once

#include "ui/datacenter/DataCenterContext.h"
#include "ui/datacenter/YearHeatmapModel.h"

#include <QWidget>

class QPainter;

namespace kelpling {

class Popover;

// One day of the heatmap grid, drawn as a rounded square in its level colour.
struct DayCell {
    heatmap::DayData data;
    qreal size = 13;
    qreal cornerRadius = 3.2;
    bool isHovered = false;

    void paint(QPainter& painter, const QPointF& topLeft, bool isDark) const;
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

    // The content moved under a resting pointer (a scroll): the day now under the pointer
    // is the hovered one, its popover beside it.
    void followPointer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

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

} // namespace kelpling
