// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pet/PetWindowPlacer.h"

#include "base/Log.h"
#include "platform/Desktop.h"
#include "platform/WindowSystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace kelpling {

namespace {

// A press counts as the start of a drag for this long when no move follows it: a window
// manager that carries out the drag keeps the release to itself, and a click must not make a
// later move of the window manager's look like the user's.
constexpr qint64 kPressCountsMs = 2000;
// Moves made back in a row without a change of the monitors; beyond them a window manager that
// insists on its own place has it.
constexpr int kMostCorrections = 5;

QString describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

PetWindowPlacer::PetWindowPlacer(QWidget* window, QWidget* content, const Desktop& desktop,
                                 WindowSystem& windows, std::function<int()> margin,
                                 QObject* parent)
    : QObject(parent), m_window(window), m_desktop(desktop), m_windows(windows),
      m_margin(std::move(margin)) {
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &PetWindowPlacer::settle);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watchScreen(screen);
            layoutChanged();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &PetWindowPlacer::layoutChanged);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &PetWindowPlacer::layoutChanged);
    }
    connect(&m_windows, &WindowSystem::desktopChanged, this, &PetWindowPlacer::layoutChanged);
    if (window)
        window->installEventFilter(this);
    if (content && content != window)
        content->installEventFilter(this);
}

void PetWindowPlacer::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &PetWindowPlacer::layoutChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &PetWindowPlacer::layoutChanged);
}

ScreenLayout PetWindowPlacer::layout() const {
    const ScreenLayout layout = m_desktop.screenLayout();
    const std::optional<QRect> bounds = m_windows.desktopBounds();
    return bounds ? layout.clippedTo(*bounds) : layout;
}

QRect PetWindowPlacer::petRect() const {
    if (!m_window)
        return {};
    const QWindow* handle = m_window->windowHandle();
    const std::optional<QPoint> at = handle ? m_windows.windowPosition(handle) : std::nullopt;
    return QRect(at.value_or(m_window->pos()), m_window->size());
}

void PetWindowPlacer::launch() {
    if (!m_window)
        return;
    const QRect place = m_placement.launch(m_window->size(), m_margin(), layout());
    if (place.isEmpty())
        return;
    m_applied = place;
    m_window->move(place.topLeft());
}

void PetWindowPlacer::resize(const QSize& size) {
    if (!m_window)
        return;
    if (m_dragging)
        finishDrag();
    const QRect place = m_placement.resize(petRect(), size, m_margin(), layout());
    m_applied = place;
    m_window->setFixedSize(place.size());
    m_window->move(place.topLeft());
}

void PetWindowPlacer::layoutChanged() {
    m_corrections = 0;
    if (!m_dragging)
        m_settle.start(kChangeSettleMs);
}

bool PetWindowPlacer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != m_window.data()) {
        const bool left =
            (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
            static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (type == QEvent::MouseButtonPress && left) {
            m_pressed = true;
            m_selfDrag = false;
            m_sincePress.start();
        } else if (type == QEvent::MouseMove && m_pressed) {
            // The pet's view moves the window itself: the release ends the drag.
            m_selfDrag = true;
        } else if (type == QEvent::MouseButtonRelease && left && m_pressed) {
            m_pressed = false;
            if (m_dragging || petRect() != m_applied)
                finishDrag();
        }
    } else if (type == QEvent::Move && m_window) {
        const QRect now = petRect();
        if (now == m_applied)
            return false; // where this object put it
        if (m_pressed && (m_dragging || m_sincePress.elapsed() < kPressCountsMs)) {
            m_dragging = true;
            m_settle.start(kDragSettleMs);
        } else if (!m_dragging) {
            m_pressed = false;
            m_settle.start(kChangeSettleMs);
        }
    }
    return false;
}

void PetWindowPlacer::settle() {
    if (!m_window)
        return;
    if (m_dragging) {
        // The drag goes on while the button is down (a still pointer included): the release
        // ends it. The window manager carrying it keeps the release to itself, so the window
        // system is asked; where it does not tell, Qt's buttons stand for a drag the pet's view
        // carries, and a window manager's drag ends once the window is still.
        const std::optional<bool> down = m_windows.leftButtonDown();
        const bool held =
            down ? *down : m_selfDrag && (QGuiApplication::mouseButtons() & Qt::LeftButton);
        if (held) {
            m_settle.start(kDragSettleMs);
            return;
        }
        finishDrag();
        return;
    }
    apply(m_placement.relayout(petRect(), m_margin(), layout()), "the desktop changed");
}

void PetWindowPlacer::finishDrag() {
    m_dragging = false;
    m_pressed = false;
    m_selfDrag = false;
    m_settle.stop();
    m_corrections = 0;
    apply(m_placement.drop(petRect(), layout()), "dropped");
}

void PetWindowPlacer::apply(const QRect& place, const char* why) {
    const QRect now = petRect();
    if (place == now || place.isEmpty()) {
        m_applied = now;
        return;
    }
    if (++m_corrections > kMostCorrections)
        return;
    logDebug(lcPet, QStringLiteral("🐾 [Pet] %1: from %2 to %3")
                        .arg(QLatin1String(why), describe(now), describe(place)));
    m_applied = place;
    // Qt skips a move to where it believes the window already is, which after a move the
    // window manager made (and reported late) need not be where it is.
    if (m_window->pos() == place.topLeft())
        m_window->move(place.topLeft() + QPoint(1, 0));
    m_window->move(place.topLeft());
}

} // namespace kelpling
