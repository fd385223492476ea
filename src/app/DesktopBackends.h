// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/DesktopBackend.h"
#include "platform/linux/SessionKind.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kelpling {

// Where the input service listens unless the user-defaults key "inputServiceSocket" says
// otherwise.
inline const QString kDefaultInputServiceSocket = QStringLiteral("/run/kelpling/inputd.sock");

// The input service's socket: `configured` (the user-defaults key "inputServiceSocket"), with
// links resolved, only when its folder and the folders above it belong to root and nobody
// else may write to them, since whoever can put a socket there could hand Kelpling counts
// of their own making; otherwise, with a log line, the default. Empty: the default.
QString inputServiceSocketPath(const QString& configured);

// The backends this build has, by name ("x11", "wayland", "none").
QStringList builtDesktopBackends();

// The backend for a session. X11: the X11 backend when this build has it, Qt runs on xcb and
// the display opens. Wayland: counts from the input service at `inputServiceSocket`, windows
// and pointer through Xwayland (the X11 backend) when Qt runs on xcb. Otherwise, or when
// that fails, the stand-in that counts nothing. Never null.
std::unique_ptr<DesktopBackend> makeDesktopBackend(SessionKind session, const QString& qtPlatform,
                                                   const QString& inputServiceSocket);

} // namespace kelpling
