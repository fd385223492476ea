// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ApplicationIcon.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QWidget>

namespace kelpling {
namespace {

// Works as an event filter on the whole application: it waits for the first top-level widget
// without the frameless flag to be shown, sets the icon for the application, then unhooks and
// deletes itself, so the artwork is asked for once.
class IconAtFirstFramedWindow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && !widget->windowFlags().testFlag(Qt::FramelessWindowHint)) {
                QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icons/app-icon.svg")));
                qApp->removeEventFilter(this);
                deleteLater();
            }
        }
        // Never consumes the event, so the window still gets its own Show.
        return false;
    }
};

} // namespace

void setApplicationIconAtFirstFramedWindow(QApplication& app) {
    app.installEventFilter(new IconAtFirstFramedWindow(&app));
}

} // namespace kelpling
