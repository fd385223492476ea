// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "style/Metrics.h"
#include "ui/datacenter/DataCenterContext.h"
#include "ui/datacenter/MetricCardView.h"

#include <QWidget>

namespace kelpling {

// The upper section of the data center: a title with today's date over the cards: keys,
// pointer travel and scroll laps at their designed 242 × 174, and the clicks card beside them
// only where the section holds four cards of that size; elsewhere the pointer card tells
// today's clicks in its header. It reads today's record and hourly breakdown at every paint
// and repaints when they change.
class TodayInsightView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal headerSpacing = style::metrics::today::headerSpacing;
    static constexpr qreal cardSpacing = style::metrics::today::cardSpacing;
    // Where the row is a little short of room, the gaps narrow to this before the cards do.
    static constexpr qreal minimumCardSpacing = style::metrics::today::minimumCardSpacing;
    // Cards shrink to fit a narrow section, down to this width (at scale 1).
    static constexpr qreal minimumCardWidth = style::metrics::today::minimumCardWidth;

    // The width of each card in a section `available` wide showing `cards` cards.
    static qreal cardWidth(qreal available, qreal scale, int cards = 3);
    // How many cards a section `available` wide shows: 4 where four fit at their designed
    // width, else 3.
    static int shownCards(qreal available, qreal scale);

    TodayInsightView(const DataCenterContext& context, qreal scale, QWidget* parent = nullptr);

    void setScale(qreal scale);
    qreal scale() const { return m_scale; }
    // Every card, the clicks card last (hidden where it does not fit).
    const QList<MetricCardView*>& cards() const { return m_cards; }
    // The cards shown now.
    QList<MetricCardView*> visibleCards() const;
    // Today's date as the header shows it.
    QString dateText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal headerHeight() const;
    void placeCards();

    DataCenterContext m_context;
    qreal m_scale;
    QList<MetricCardView*> m_cards;
};

} // namespace kelpling
