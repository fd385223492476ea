// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/XvfbDisplay.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kelpling::test {

// A real window manager (openbox, xfwm4, mutter, KWin) on a test display, under a session bus of
// its own; stopped by the destructor.
class WindowManager {
public:
    // Starts `program` with `arguments` and waits until it manages the screen. Check
    // error() afterwards: empty when it runs.
    WindowManager(const XvfbDisplay& display, const QString& program,
                  const QStringList& arguments = {});
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    QString error() const { return m_error; }

private:
    QProcess m_process;
    QString m_error;
};

} // namespace kelpling::test
