// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace kelpling {

// A repeating timer; it stops when this handle is destroyed.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
};
using RepeatingTimerPtr = std::unique_ptr<RepeatingTimer>;

// Main-thread timers. Both kinds hold their context weakly: once the context object is
// destroyed the callback is never called.
class Timers {
public:
    virtual ~Timers() = default;
    virtual RepeatingTimerPtr every(std::chrono::milliseconds interval, QObject* context,
                                    std::function<void()> callback) = 0;
    virtual void after(std::chrono::milliseconds delay, QObject* context,
                       std::function<void()> callback) = 0;
};

} // namespace kelpling
