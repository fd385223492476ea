#pragma once

#include "platform/DesktopBackend.h"

#include <QStringList>

#include <memory>

namespace kelpling {

// The backends this build has, by name ("x11", ...; "none" always).
QStringList builtDesktopBackends();

// The backend for a session: X11's on an X11 session when this build has it and the display
// can be opened, else the stand-in that counts nothing. `qtPlatform` is Qt's platform plugin
// ("xcb", "offscreen", ...): only a backend that speaks to the same window system as the
// program's windows is used. Never null.
std::unique_ptr<DesktopBackend> makeDesktopBackend(SessionKind session, const QString& qtPlatform);

} // namespace kelpling
