/*
 * Returns UTC milliseconds since 1970; setting the system time makes them jump.
 */
#include "platform/qt/SystemClock.h"

namespace kelpling {

qint64 SystemClock::nowMSecs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace kelpling
