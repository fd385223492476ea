#pragma once

#include "platform/AppPaths.h"

namespace kelpling {

class Clock;
class Timers;
class UserDefaults;
class NotificationCenter;
class LoginItem;
class Desktop;

// The operating-system services that the logic takes from its surroundings. main()
// installs the real ones; tests build their own and hand them to constructors.
struct Platform {
    Clock* clock = nullptr;
    Timers* timers = nullptr;
    UserDefaults* defaults = nullptr;
    AppPaths paths;
    NotificationCenter* notifications = nullptr; // the default centre
    NotificationCenter* workspace = nullptr;     // wake and calendar-day notifications
    LoginItem* loginItem = nullptr;              // programs started at login (main() installs it)
    Desktop* desktop = nullptr;                  // alerts, addresses, screens (main() installs it)

    // The installed platform; the standard one is built on first use.
    static Platform& current();
    static void install(const Platform& platform);
};

} // namespace kelpling
