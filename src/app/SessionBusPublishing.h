// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/SessionBusService.h"

#include <functional>

namespace kelpling {

class RestReminderController;
class UnifiedDataManager;

// What the session bus interface reads: today's counts from the store, the reminder's state,
// and its two methods.
SessionBusSources sessionBusSources(UnifiedDataManager& store, RestReminderController& rest,
                                    std::function<void()> showProfileCenter);

// Publishes the interface; every count and the reminder's state send PropertiesChanged (at
// most once a second). Another copy (on another display) may hold the name: then only this
// one's is not on the bus.
void publishOnSessionBus(SessionBusService& bus, UnifiedDataManager& store,
                         RestReminderController& rest);

} // namespace kelpling
