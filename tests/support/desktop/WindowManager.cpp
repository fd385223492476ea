// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/desktop/WindowManager.h"

#include "support/desktop/X11Session.h"

namespace kelpling::test {

WindowManager::WindowManager(const XvfbDisplay& display, const QString& program,
                             const QStringList& arguments) {
    if (findProgram(program).isEmpty()) {
        m_error = program + QStringLiteral(" is not installed");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_process.setProcessEnvironment(env);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    const QString session = findProgram(QStringLiteral("dbus-run-session"));
    if (session.isEmpty())
        m_process.start(program, arguments);
    else
        m_process.start(session, QStringList{QStringLiteral("--"), program} + arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = program + QStringLiteral(" did not start");
        return;
    }
    X11Session x11(display.name());
    if (!waitUntil([&] { return x11.hasWindowManager(); }, 20000))
        m_error = program + QStringLiteral(" did not take over the screen");
}

WindowManager::~WindowManager() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace kelpling::test
