// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/NotificationCenter.h"

#include <QMetaObject>

namespace kelpling {

// Observers living in the calling thread run before this returns; those in another thread get the
// call through their event loop.
void NotificationCenter::post(const QString& name, const QVariant& object) {
    Q_EMIT posted(name, object);
}

void NotificationCenter::postAsync(const QString& name, const QVariant& object) {
    // The lambda holds copies, so the caller's arguments may go away. With this centre as context,
    // a call still queued when it is destroyed is dropped.
    QMetaObject::invokeMethod(
        this, [this, name, object] { post(name, object); }, Qt::QueuedConnection);
}

QMetaObject::Connection NotificationCenter::observe(const QString& name, const QObject* context,
                                                    std::function<void(const QVariant&)> handler) {
    return connect(this, &NotificationCenter::posted, context,
                   [name, handler = std::move(handler)](const QString& n, const QVariant& o) {
                       // Every observer hears every posting, so the name is compared here.
                       if (n == name)
                           handler(o);
                   });
}

} // namespace kelpling
