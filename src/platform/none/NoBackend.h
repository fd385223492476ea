// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/DesktopBackend.h"
#include "platform/none/NoInput.h"
#include "platform/WindowSystem.h"

namespace kelpling {

// The stand-in backend, for sessions this build has no backend for (and for tests that need
// no display): it observes no input and knows no pointer, so nothing is counted, and the
// windows get what Qt gives them on its own.
class NoBackend final : public DesktopBackend {
public:
    QString name() const override { return QStringLiteral("none"); }
    InputSource* inputSource() override { return &m_input; }
    PointerLocation* pointer() override { return &m_input; }
    WindowSystem* windowSystem() override { return &m_windows; }

private:
    NoInput m_input;
    WindowSystem m_windows;
};

} // namespace kelpling
