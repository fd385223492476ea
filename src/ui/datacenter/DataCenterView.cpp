#include "ui/datacenter/DataCenterView.h"

#include "ui/datacenter/TodayInsightView.h"
#include "ui/datacenter/YearOverviewView.h"

#include <QVBoxLayout>

namespace kelpling {

DataCenterView::DataCenterView(qreal scale, qreal horizontalPadding, QWidget* parent)
    : DataCenterView(DataCenterContext::shared(), scale, horizontalPadding, parent) {}

DataCenterView::DataCenterView(const DataCenterContext& context, qreal scale,
                               qreal horizontalPadding, QWidget* parent)
    : QWidget(parent), m_context(context), m_scale(scale), m_horizontalPadding(horizontalPadding),
      m_selectedDate(context.now()) {
    m_today = new TodayInsightView(m_context, scale, this);
    m_year = new YearOverviewView(m_selectedDate, m_context, scale, this);
    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(m_today);
    m_layout->addWidget(m_year);
    m_layout->addStretch(1); // the content stays at the top
    applyLayout();
}

DataCenterView::~DataCenterView() {
    // The year overview refers to the selected date: it goes first.
    delete m_year;
    delete m_today;
}

void DataCenterView::setScale(qreal scale) {
    m_scale = scale;
    m_today->setScale(scale);
    m_year->setScale(scale);
    applyLayout();
}

void DataCenterView::setHorizontalPadding(qreal padding) {
    m_horizontalPadding = padding;
    applyLayout();
}

void DataCenterView::applyLayout() {
    const int side = qRound(m_horizontalPadding);
    m_layout->setContentsMargins(side, qRound(topPadding * m_scale), side,
                                 qRound(bottomPadding * m_scale));
    m_layout->setSpacing(qRound(sectionSpacing * m_scale));
}

} // namespace kelpling
