// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ScreenLayout.h"

#include <QGuiApplication>
#include <QScreen>

namespace kelpling {

// Turns Qt's screens into plain ScreenLayout values and finds the QScreen for a rectangle. Both
// functions list screens in the same order, so an index from monitorFor also picks the matching
// QScreen. Without a QGuiApplication there are no screens.
ScreenLayout qtScreenLayout() {
    ScreenLayout layout;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return layout;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        // The size before the append is the index this screen is about to get.
        if (screen == primary)
            layout.primary = int(layout.monitors.size());
        layout.monitors.append({screen->name(), screen->availableGeometry()});
    }
    return layout;
}

QScreen* qtScreenFor(const QRect& r) {
    const int index = qtScreenLayout().monitorFor(r);
    const QList<QScreen*> screens = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                        ? QGuiApplication::screens()
                                        : QList<QScreen*>();
    return index >= 0 && index < screens.size() ? screens[index] : nullptr;
}

} // namespace kelpling
