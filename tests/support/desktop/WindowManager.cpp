// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/desktop/WindowManager.h"

#include "support/desktop/X11Session.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <unistd.h>

namespace kelpling::test {

namespace {

// Whether a process of `group` still runs (one that ended but was not yet reaped does not).
bool groupRuns(pid_t group) {
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        QFile file(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid pgrp ...: the name may hold spaces, so after its last ')'.
        const QByteArray stat = file.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z")
            return true;
    }
    return false;
}

} // namespace

WindowManager::WindowManager(const XvfbDisplay& display, const QString& program,
                             const QStringList& arguments) {
    if (findProgram(program).isEmpty()) {
        m_error = program + QStringLiteral(" is not installed");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Window managers built on Qt (KWin) on the display, not on the tests' offscreen platform;
    // KWin without compositing, which would need OpenGL, which Xvfb lacks.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("KWIN_COMPOSE"), QStringLiteral("N"));
    // No crash handler: KDE's restarts a window manager that lost its display, and the
    // restarted one would take over the next test's display when that gets the same number.
    env.insert(QStringLiteral("KDE_DEBUG"), QStringLiteral("1"));
    m_process.setProcessEnvironment(env);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // A process group of its own (the bus runner, its bus and the window manager), stopped
    // together: the runner alone leaves the window manager behind.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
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
    const pid_t group = pid_t(m_process.processId());
    ::kill(-group, SIGTERM);
    // Until the whole group is gone, not only the runner: a window manager still running
    // when the display goes would lose it while the next test's display starts.
    const bool gone = waitUntil([&] { return !groupRuns(group); }, 5000);
    if (!gone)
        ::kill(-group, SIGKILL);
    m_process.waitForFinished(5000);
}

} // namespace kelpling::test
