// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/DesktopBackends.h"

#include "platform/none/NoBackend.h"
#include "platform/wayland/InputdSource.h"
#include "platform/wayland/WaylandBackend.h"

#ifdef KELPLING_WITH_X11
#include "platform/x11/X11Backend.h"
#endif

#include "base/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <sys/stat.h>

#include <chrono>

namespace kelpling {
namespace {

std::unique_ptr<DesktopBackend> x11Backend(const QString& qtPlatform) {
#ifdef KELPLING_WITH_X11
    if (qtPlatform == QLatin1String("xcb"))
        return X11Backend::open();
#else
    Q_UNUSED(qtPlatform);
#endif
    return nullptr;
}

} // namespace

QString inputServiceSocketPath(const QString& configured) {
    if (configured.isEmpty())
        return kDefaultInputServiceSocket;
    // The folder with its links resolved, so that nobody can point a link elsewhere later;
    // it and every folder above it root's and writable by nobody else (above it, a sticky
    // folder such as /tmp is fine: there nobody may move what is not theirs).
    const QFileInfo socket(configured);
    const QString folder = QFileInfo(socket.absolutePath()).canonicalFilePath();
    bool trusted = !folder.isEmpty();
    for (QString f = folder; trusted;) {
        struct stat st {};
        trusted = ::lstat(QFile::encodeName(f).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
                  st.st_uid == 0 &&
                  ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 ||
                   (f != folder && (st.st_mode & S_ISVTX) != 0));
        if (f == QLatin1String("/"))
            break;
        f = QFileInfo(f).path();
    }
    if (trusted)
        return folder == QLatin1String("/") ? u'/' + socket.fileName()
                                            : folder + u'/' + socket.fileName();
    logWarning(lcInput,
               QStringLiteral("🔴 [Input] inputServiceSocket ignored: its folder and the folders "
                              "above it must belong to root and be writable by nobody else; "
                              "using ") +
                   kDefaultInputServiceSocket);
    return kDefaultInputServiceSocket;
}

QStringList builtDesktopBackends() {
    QStringList names;
#ifdef KELPLING_WITH_X11
    names << QStringLiteral("x11");
#endif
    names << QStringLiteral("wayland") << QStringLiteral("none");
    return names;
}

std::unique_ptr<DesktopBackend> makeDesktopBackend(SessionKind session, const QString& qtPlatform,
                                                   const QString& inputServiceSocket) {
    if (session == SessionKind::X11) {
        if (auto x11 = x11Backend(qtPlatform))
            return x11;
    } else if (session == SessionKind::Wayland) {
        std::unique_ptr<DesktopBackend> windows = x11Backend(qtPlatform);
        if (!windows)
            windows = std::make_unique<NoBackend>();
        auto input = std::make_unique<InputdSource>(inputServiceSocket);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The virtual geometry spans the whole desktop of joined screens, not just the primary
            // one.
            const QRect desktop = screen->virtualGeometry();
            input->setScreenSize(desktop.width(), desktop.height());
        }
        // A program started beside a running service counts from its first second.
        input->connectNow(std::chrono::milliseconds(500));
        return std::make_unique<WaylandBackend>(std::move(windows), std::move(input));
    }
    return std::make_unique<NoBackend>();
}

} // namespace kelpling
