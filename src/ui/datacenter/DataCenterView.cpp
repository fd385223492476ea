// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/datacenter/DataCenterView.h"

#include "text/Texts.h"
#include "ui/common/Keyboard.h"
#include "ui/datacenter/TodayInsightView.h"
#include "ui/datacenter/YearOverviewView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace kelpling {

DataCenterView::DataCenterView(const DataCenterContext& context, qreal scale,
                               qreal horizontalPadding, QWidget* parent)
    : QWidget(parent), m_context(context), m_scale(scale), m_horizontalPadding(horizontalPadding),
      m_selectedDate(context.now()) {
    // The sections scroll up and down when the window is lower than they are (a taller
    // font, a small window): never squeezed into each other.
    m_scroll = newVerticalScrollArea(this);
    // And sideways, when the window is narrower than the sections' least width.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->verticalScrollBar()->setAccessibleName(text::get(text::Key::tab_stats));
    m_scroll->horizontalScrollBar()->setAccessibleName(text::get(text::Key::tab_stats));
    auto* content = new QWidget;
    m_today = new TodayInsightView(m_context, scale, content);
    m_year = new YearOverviewView(m_selectedDate, m_context, scale, content);
    m_layout = new QVBoxLayout(content);
    // The space between the sections keeps its height: a short window (a taller font) scrolls
    // rather than pushing them into each other. The space below them gives way first.
    m_sectionSpace = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_bottomSpace = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_today);
    m_layout->addSpacerItem(m_sectionSpace);
    m_layout->addWidget(m_year);
    m_layout->addSpacerItem(m_bottomSpace);
    m_layout->addStretch(1);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on: the window shows through
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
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
    m_layout->setContentsMargins(side, qRound(topPadding * m_scale), side, 0);
    m_sectionSpace->changeSize(0, qRound(sectionSpacing * m_scale), QSizePolicy::Minimum,
                               QSizePolicy::Fixed);
    m_bottomSpace->changeSize(0, qRound(bottomPadding * m_scale), QSizePolicy::Minimum,
                              QSizePolicy::Preferred);
    m_layout->invalidate();
}

} // namespace kelpling
