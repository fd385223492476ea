// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/AppPaths.h"

namespace kelpling {

class Clock;
class Timers;
class UserDefaults;
class NotificationCenter;
class LoginItem;
class Desktop;

// The operating-system services that the logic takes from its surroundings, handed to
// constructors. main() builds the program's own from the desktop's pieces; tests build theirs.
struct Platform {
    Clock* clock = nullptr;
    Timers* timers = nullptr;
    UserDefaults* defaults = nullptr;
    AppPaths paths;
    NotificationCenter* notifications = nullptr; // the default centre
    NotificationCenter* workspace = nullptr;     // wake and calendar-day notifications
    LoginItem* loginItem = nullptr;              // programs started at login
    Desktop* desktop = nullptr;                  // alerts, addresses, screens
};

} // namespace kelpling
