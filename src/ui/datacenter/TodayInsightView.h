#pragma once

#include "ui/datacenter/DataCenterContext.h"
#include "ui/datacenter/MetricCardView.h"

#include <QWidget>

namespace kelpling {

// The upper section of the data center: a title with today's date over the four cards.
// It reads today's record and hourly breakdown at every paint and repaints when they change.
class TodayInsightView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal headerSpacing = 19;
    static constexpr qreal cardSpacing = 19;
    // Cards shrink to fit a narrow section, down to this width (at scale 1).
    static constexpr qreal minimumCardWidth = 160;

    // The width of each card in a section `available` wide.
    static qreal cardWidth(qreal available, qreal scale);

    TodayInsightView(const DataCenterContext& context, qreal scale, QWidget* parent = nullptr);

    void setScale(qreal scale);
    qreal scale() const { return m_scale; }
    const QList<MetricCardView*>& cards() const { return m_cards; }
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
