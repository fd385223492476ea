// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/DesktopBackend.h"

#include <memory>

namespace kelpling {

class X11Connection;
class X11InputSource;
class X11WindowSystem;

// An X11 session: desktop-wide input through XInput 2 and the window system on a
// connection of the backend's own, positions converted to Qt's logical points with Qt's
// screens. Needs a QGuiApplication on the xcb platform.
class X11Backend final : public DesktopBackend {
public:
    // Null when the display cannot be opened.
    static std::unique_ptr<X11Backend> open();
    ~X11Backend() override;

    QString name() const override { return QStringLiteral("x11"); }
    InputSource* inputSource() override;
    PointerLocation* pointer() override;
    WindowSystem* windowSystem() override;

private:
    X11Backend() = default;
    // Made first and gone last: both others work on it.
    std::unique_ptr<X11Connection> m_connection;
    std::unique_ptr<X11InputSource> m_source;
    std::unique_ptr<X11WindowSystem> m_windows;
};

} // namespace kelpling
