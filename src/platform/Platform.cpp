/*
 * Holds the single Platform in a function-local static, which install() overwrites and current()
 * returns by reference.
 */
#include "platform/Platform.h"

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Timers.h"
#include "platform/UserDefaults.h"

namespace kelpling {
namespace {
Platform& slot() {
    static Platform p;
    return p;
}
} // namespace

Platform& Platform::current() {
    Platform& p = slot();
    // The clock alone decides whether the platform counts as set: while it is null the whole
    // struct is replaced, which also leaves loginItem and desktop null.
    if (!p.clock) {
        static SystemClock clock;
        static QtTimers timers;
        static UserDefaults defaults;
        static NotificationCenter notifications;
        static NotificationCenter workspace;
        p = Platform{&clock, &timers, &defaults, AppPaths::standard(), &notifications, &workspace};
    }
    return p;
}

void Platform::install(const Platform& platform) {
    slot() = platform;
}

} // namespace kelpling
