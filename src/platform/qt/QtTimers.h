// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Timers.h"

namespace kelpling {

// QTimer on the thread of the context object (the main thread in this program).
class QtTimers final : public Timers {
public:
    RepeatingTimerPtr every(std::chrono::milliseconds interval, QObject* context,
                            std::function<void()> callback) override;
    void after(std::chrono::milliseconds delay, QObject* context,
               std::function<void()> callback) override;
};

} // namespace kelpling
