/*
 * Reads the system's wall clock, which jumps when it is reset.
 */
#include "platform/Clock.h"

namespace kelpling {

qint64 SystemClock::nowMSecs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace kelpling
