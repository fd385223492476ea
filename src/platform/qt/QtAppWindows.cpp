#include "platform/qt/QtAppWindows.h"

#include "platform/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

namespace kelpling {

QList<AppWindowInfo> QtAppWindows::windows() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QList<TopDownWindow> topDown;
    for (const QWindow* w : QGuiApplication::topLevelWindows())
        topDown.append({w->isVisible(), w->flags(), QRectF(w->frameGeometry())});
    return describe(topDown, QRectF(screen->geometry()));
}

std::optional<QRectF> QtAppWindows::mainScreenFrame() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QRectF geometry(screen->geometry());
    return toBottomLeft(geometry, geometry);
}

QList<AppWindowInfo> QtAppWindows::describe(const QList<TopDownWindow>& windows,
                                            const QRectF& mainScreen) {
    QList<AppWindowInfo> result;
    result.reserve(windows.size());
    for (const TopDownWindow& w : windows)
        result.append({w.visible, levelOf(w.flags), toBottomLeft(w.frameGeometry, mainScreen)});
    return result;
}

int QtAppWindows::levelOf(Qt::WindowFlags flags) {
    return flags.testFlag(Qt::WindowStaysOnTopHint) ? floatingWindowLevel : normalWindowLevel;
}

} // namespace kelpling
