// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/AppWindows.h"
#include "platform/InputSource.h"

namespace kelpling {

// The input of a session this build has no backend for: observes nothing, knows no pointer,
// no windows and no screen.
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
