#include "platform/WindowSystem.h"

#include <QWidget>
#include <QWindow>

namespace kelpling {
namespace {
WindowSystem*& slot() {
    static WindowSystem* installed = nullptr;
    return installed;
}
} // namespace

Qt::WindowFlags WindowSystem::floatingWindowFlags() const {
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
           Qt::WindowDoesNotAcceptFocus;
}

void WindowSystem::prepareFloatingWindow(QWidget*) {}

bool WindowSystem::isCompositing() const {
    return true;
}

std::optional<QPoint> WindowSystem::windowPosition(const QWindow*) const {
    return std::nullopt;
}

QPoint WindowSystem::mapToScreen(const QWidget* widget, QPoint local) const {
    const QWidget* window = widget->window();
    if (const std::optional<QPoint> origin = windowPosition(window->windowHandle()))
        return *origin + widget->mapTo(window, local);
    return widget->mapToGlobal(local);
}

WindowSystem& WindowSystem::current() {
    static WindowSystem standIn;
    WindowSystem* installed = slot();
    return installed ? *installed : standIn;
}

void WindowSystem::install(WindowSystem* system) {
    slot() = system;
}

} // namespace kelpling
