// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/datacenter/DataCenterContext.h"

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace kelpling {

// A day as a screen reader should say it: "December 8", or "12月8日" for Chinese readers.
QString spokenDate(const QDate& date);

class Popover;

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

private:
    QRectF valueRect(const QString& text) const;
    void setHovered(bool hovered);

    QString m_title;
    // Called on every paint, measurement and mouse move, so it must be set and should be quick. An
    // empty result means there is no such day.
    std::function<std::optional<QDateTime>()> m_date;
    DataCenterContext m_context;
    qreal m_scale;
    // Can be true while m_isHovered is false, as when there is no day to show.
    bool m_pointerOnValue = false;
    bool m_isHovered = false;
    Popover* m_popover = nullptr;
};

} // namespace kelpling
