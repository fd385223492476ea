// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/DesktopBackend.h"
#include "platform/InputSource.h"

#include <QPointF>

#include <memory>
#include <optional>

namespace kelpling {

class InputdSource;

// A Wayland session: input from the input service (InputdSource), the program's windows
// and the pointer through Xwayland (`windows`, the X11 backend when the build has it and
// Qt runs on xcb; else the stand-in).
//
// The pointer: Xwayland's pointer only moves while the pointer is over an X window. When
// the service reports travel that Xwayland's pointer did not make, the pointer is over a
// native Wayland window and its place is unknown (the pupils then look straight ahead) until
// Xwayland sees it move again.
class WaylandBackend final : public DesktopBackend {
public:
    WaylandBackend(std::unique_ptr<DesktopBackend> windows, std::unique_ptr<InputdSource> input);
    ~WaylandBackend() override;

    QString name() const override { return QStringLiteral("wayland"); }
    InputSource* inputSource() override;
    PointerLocation* pointer() override { return &m_pointer; }
    WindowSystem* windowSystem() override { return m_windows->windowSystem(); }

    InputdSource& inputd() const { return *m_input; }

private:
    class Pointer final : public PointerLocation {
    public:
        Pointer(PointerLocation& xwayland, const InputdSource& input)
            : m_xwayland(xwayland), m_input(input) {}
        std::optional<QPointF> currentLocation() const override;

    private:
        PointerLocation& m_xwayland;
        const InputdSource& m_input;
        mutable std::optional<QPointF> m_last;
        mutable quint64 m_serialSeen = 0;
    };

    std::unique_ptr<DesktopBackend> m_windows;
    std::unique_ptr<InputdSource> m_input;
    Pointer m_pointer;
};

} // namespace kelpling
