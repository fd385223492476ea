// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/QtTimers.h"

#include <QPointer>
#include <QTimer>

namespace kelpling {
namespace {
class QtRepeatingTimer final : public RepeatingTimer {
public:
    QtRepeatingTimer(std::chrono::milliseconds interval, QObject* context,
                     std::function<void()> callback)
        : m_timer(new QTimer(context)) {
        // Precise only where it matters (the pointer sampling); longer timers let the system
        // gather wake-ups (coarse: within 5 %; very coarse: to the second).
        m_timer->setTimerType(interval < std::chrono::seconds(1)    ? Qt::PreciseTimer
                              : interval < std::chrono::seconds(60) ? Qt::CoarseTimer
                                                                    : Qt::VeryCoarseTimer);
        m_timer->setInterval(interval);
        QObject::connect(m_timer, &QTimer::timeout, context, std::move(callback));
        m_timer->start();
    }
    ~QtRepeatingTimer() override {
        // The handle may go from inside the timer's own callback: stop now, delete later.
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
    }

private:
    QPointer<QTimer> m_timer; // owned by the context too; gone if the context went first
};
} // namespace

RepeatingTimerPtr QtTimers::every(std::chrono::milliseconds interval, QObject* context,
                                  std::function<void()> callback) {
    return std::make_unique<QtRepeatingTimer>(interval, context, std::move(callback));
}

void QtTimers::after(std::chrono::milliseconds delay, QObject* context,
                     std::function<void()> callback) {
    QTimer::singleShot(delay, context, std::move(callback));
}

} // namespace kelpling
