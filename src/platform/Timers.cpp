/*
 * Implements both kinds of timer on QTimer, with the context as the receiver, so Qt drops the
 * callback once the context is destroyed. A repeating timer can be deleted by the returned handle
 * or by the context, and stops with whichever goes first.
 */
#include "platform/Timers.h"

#include <QPointer>
#include <QTimer>

namespace kelpling {
namespace {
class QtRepeatingTimer final : public RepeatingTimer {
public:
    QtRepeatingTimer(std::chrono::milliseconds interval, QObject* context,
                     std::function<void()> callback)
        : m_timer(new QTimer(context)) {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(interval);
        QObject::connect(m_timer, &QTimer::timeout, context, std::move(callback));
        m_timer->start();
    }
    // The pointer reads null once the context has deleted the timer, and deleting null does
    // nothing, so the timer is not freed twice.
    ~QtRepeatingTimer() override { delete m_timer.data(); }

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
