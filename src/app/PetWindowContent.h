// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kelpling {

class Clock;
class GlobalEventMonitor;
class LaunchAtLoginManager;
class RestReminderController;
class SkinManager;
class SyncController;
class Timers;
class UnifiedDataManager;
class WindowSystem;

// What the pet's window shows and its popover reads; each kept by reference, it must outlive
// the window.
struct PetWindowParts {
    GlobalEventMonitor& monitor;
    UnifiedDataManager& store;
    SkinManager& skins;
    LaunchAtLoginManager& launchAtLogin;
    const Clock& clock;
    Timers& timers;
    WindowSystem& windows;
    SyncController& sync;
    RestReminderController& rest;
    QString skinImages; // the folder of the skins' pictures, drawn once
    std::function<void()> showProfileCenter;
};

// The pet window, its pupils following the pointer, and its popover built at the first
// hover.
std::function<QWidget*()> petViewFactory(PetWindowParts parts);

} // namespace kelpling
