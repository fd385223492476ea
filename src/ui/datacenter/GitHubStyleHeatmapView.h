// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/datacenter/DataCenterContext.h"
#include "ui/datacenter/YearHeatmapModel.h"

#include <QPixmap>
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
// on an active day opens that day's detail popover beside the cell; so does the keyboard:
// Tab gives the grid the focus (on today, or the year's first day), the arrow keys move it
// by a day (up, down) or a week (left, right), Home and End go to the year's ends. Screen
// readers see one item per day, named with its date and counts.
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
    // Where each month's name is drawn, in this view's coordinates, January first.
    QList<QRectF> monthLabelRects() const;
    // The grid's cells as they are now, hover state included.
    QList<DayCell> cells() const;
    // The id of the hovered cell; empty when none is.
    const QString& hoveredCellId() const { return m_hoveredId; }
    Popover* popover() const { return m_popover; }

    QSize sizeHint() const override;

    // The content moved under a resting pointer (a scroll): the day now under the pointer
    // is the hovered one, its popover beside it.
    void followPointer();

    // The cell position the keyboard is on; -1 before the grid had the focus.
    qsizetype focusedCell() const { return m_focusCell; }
    // The positions of the year's days (placeholders left out), in order.
    QList<qsizetype> dayCells() const;
    // What a screen reader says for the day at cell position `cell`: its date and counts.
    QString dayDescription(qsizetype cell) const;

Q_SIGNALS:
    // The keyboard moved to this cell (in this view's coordinates): keep it in view.
    void focusedCellMoved(const QRect& cell);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void pointerMoved(const QPointF& position);
    void pointerLeftCell();
    // Opens the day's popover beside cell `index` when the day has activity (as hovering
    // does), closes any other.
    void showDayAt(qsizetype index);
    void moveFocusTo(qsizetype cell);

    int m_year;
    DataCenterContext m_context;
    qreal m_scale;
    qsizetype m_pointerCell = -1; // the cell position under the pointer
    qsizetype m_focusCell = -1;   // the cell position the keyboard is on
    bool m_enteringFocus = false; // within focusInEvent
    QString m_hoveredId;
    Popover* m_popover = nullptr;
    // The labels and every cell, drawn once per device pixel ratio and appearance, and
    // again when the history, the year or the scale change: a frame (a scroll step, a
    // hover) then only copies the exposed part and draws the focus ring.
    void paintContent(QPainter& p, bool dark) const;
    QPixmap m_cache;
    bool m_cacheDark = false;
    bool m_cacheValid = false;
};

} // namespace kelpling
