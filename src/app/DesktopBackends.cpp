#include "app/DesktopBackends.h"

#include "platform/none/NoBackend.h"
#include "platform/wayland/InputdSource.h"
#include "platform/wayland/WaylandBackend.h"

#ifdef KELPLING_WITH_X11
#include "platform/x11/X11Backend.h"
#endif

#include "platform/Log.h"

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
    struct stat folder {};
    const QByteArray path = QFile::encodeName(QFileInfo(configured).absolutePath());
    if (::stat(path.constData(), &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == 0 &&
        (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return configured;
    logLine(QStringLiteral("🔴 [Input] inputServiceSocket ignored: its folder must belong to "
                           "root and be writable by nobody else; using ") +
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
