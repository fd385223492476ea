// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QJsonDocument>
#include <QString>
#include <QStringList>

namespace kelpling::test {

// A real Wayland compositor for the tests: sway 1.7 on its headless backend with the pixman
// renderer and Xwayland, run as an unprivileged user of its own ("kelpling-sway", made when
// missing) from the root shell the tests run in. The X display admits root (xhost), so the
// program under test runs as root through Xwayland. The destructor ends sway and everything
// the user runs, and removes the session's files.
class HeadlessSway {
public:
    // `rules`: lines added to sway's configuration (for_window rules, say).
    explicit HeadlessSway(const QStringList& rules = {});
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    // Why it cannot run here, or empty.
    QString skipReason() const { return m_skip; }
    QString waylandDisplay() const { return m_wayland; }
    QString xDisplay() const { return m_x; }
    QString runtimeDir() const { return m_runtime; }

    // Runs a program as the session's user in the session (WAYLAND_DISPLAY, DISPLAY), in the
    // background; it ends with the session.
    bool startClient(const QStringList& command);
    // swaymsg with `arguments`; its standard output, or empty when it failed.
    QByteArray swaymsg(const QStringList& arguments) const;
    // The window tree (swaymsg -t get_tree).
    QJsonDocument tree() const { return QJsonDocument::fromJson(swaymsg({"-t", "get_tree"})); }
    // A screenshot of the output (grim), saved at `path`.
    bool screenshot(const QString& path) const;

private:
    QString runAsUser() const;
    QStringList sessionEnvironment() const;

    QString m_user = QStringLiteral("kelpling-sway");
    QString m_runtime;
    QString m_wayland;
    QString m_x;
    QString m_socket;
    QString m_skip;
    qint64 m_pid = 0;
};

} // namespace kelpling::test
