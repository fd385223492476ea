#include "app/DesktopBackends.h"

#include "platform/none/NoBackend.h"

#ifdef KELPLING_WITH_X11
#include "platform/x11/X11Backend.h"
#endif

namespace kelpling {

QStringList builtDesktopBackends() {
    QStringList names;
#ifdef KELPLING_WITH_X11
    names << QStringLiteral("x11");
#endif
    names << QStringLiteral("none");
    return names;
}

std::unique_ptr<DesktopBackend> makeDesktopBackend(SessionKind session, const QString& qtPlatform) {
#ifdef KELPLING_WITH_X11
    if (session == SessionKind::X11 && qtPlatform == QLatin1String("xcb")) {
        if (auto x11 = X11Backend::open())
            return x11;
    }
#else
    Q_UNUSED(session);
    Q_UNUSED(qtPlatform);
#endif
    return std::make_unique<NoBackend>();
}

} // namespace kelpling
