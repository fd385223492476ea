// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

namespace kelpling {

class UnixServer;
class UnixSocket;

// One running copy per user and display. The first copy holds an advisory lock
// (`flock`) on "<runtime>/kelpling-<key>.lock" for its whole life and listens on
// "<runtime>/kelpling-<key>.sock", where <key> is 16 hexadecimal digits of a hash of the user
// and the display: the same length for any display name, so the socket's path fits however
// long the display's name is. A later copy finds the lock held, asks the first one
// over the socket to show itself, and ends. The kernel drops the lock when its holder ends
// however it ends, so a copy that crashed never blocks a start; the holder replaces a
// socket left behind by one.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,   // this copy holds the lock and listens
        Running, // another copy holds it
        Failed,  // the lock file cannot be made (the copy runs unguarded)
    };

    // `runtimeDir`: the user's runtime folder ($XDG_RUNTIME_DIR); `display`: the display the
    // program shows on ($DISPLAY, else $WAYLAND_DISPLAY).
    SingleInstance(const QString& runtimeDir, const QString& display, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The display as one name: ":0.0" and ":0" name the same display.
    static QString displayKey(const QString& display);
    // The files' name without its extension, "kelpling-" and 16 hexadecimal digits of a hash
    // of the user id and displayKey(display).
    static QString baseName(const QString& display);

    Claim claim(QString* error = nullptr);
    // Only the first copy: starts listening for later copies; false with `error` set when
    // the socket cannot be made (later copies then report that nobody answers).
    bool listen(QString* error = nullptr);
    // A later copy: asks the first one to show itself, trying for up to `timeoutMs` while it
    // may still be starting; true once it has answered.
    bool askFirstToShow(int timeoutMs);

    QString lockPath() const { return m_base + QStringLiteral(".lock"); }
    QString socketPath() const { return m_base + QStringLiteral(".sock"); }

Q_SIGNALS:
    // A later copy asked this one to show itself.
    void showRequested();

private:
    void serve(UnixSocket* socket);

    QString m_base;
    int m_lockFd = -1;
    UnixServer* m_server = nullptr;
};

} // namespace kelpling
