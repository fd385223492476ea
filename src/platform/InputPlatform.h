// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/AppWindows.h"
#include "platform/InputSource.h"

namespace kelpling {

// The desktop services of input capture. main() installs the backends of the running
// window system; until then (and where there is none) a source that observes nothing, a
// pointer whose location is unknown and no windows and no screen stand in.
struct InputPlatform {
    InputSource* source = nullptr;
    PointerLocation* pointer = nullptr;
    AppWindows* windows = nullptr;

    // The installed services, for the composition root only (src/app/SharedInstances.cpp);
    // every field is set.
    static InputPlatform current();
    // Fields left null keep the stand-in.
    static void install(const InputPlatform& platform);
};

// The stand-in: observes nothing, knows no pointer, no windows and no screen.
class NoInput final : public InputSource, public PointerLocation, public AppWindows {
public:
    InputMonitor addMonitor(InputEventMask, InputHandler) override { return nullptr; }
    bool isTrusted() const override { return false; }
    CountingProblem countingProblem() const override { return CountingProblem::NoBackend; }
    std::optional<QPointF> currentLocation() const override { return std::nullopt; }
    QList<AppWindowInfo> windows() const override { return {}; }
    std::optional<QRectF> mainScreenFrame() const override { return std::nullopt; }
};

} // namespace kelpling
