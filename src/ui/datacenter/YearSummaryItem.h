// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFont>
#include <QWidget>

#include <functional>

namespace kelpling {

// The fonts of a year figure at a scale.
struct FigureFonts {
    QFont title, value, suffix;
    explicit FigureFonts(qreal scale);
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
    // The suffix after a value of exactly 1 ("day" beside "days"); none: the same suffix.
    void setSingularSuffix(const QString& suffix) { m_singularSuffix = suffix; }
    // The suffix for `value`.
    QString suffixFor(const QString& value) const {
        return value == QLatin1String("1") && !m_singularSuffix.isEmpty() ? m_singularSuffix
                                                                          : m_suffix;
    }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::function<QString()> m_value;
    QString m_suffix;
    QString m_singularSuffix;
    qreal m_scale;
};

} // namespace kelpling
