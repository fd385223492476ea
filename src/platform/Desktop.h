// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/ScreenLayout.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace kelpling {

// An alert: title, informative text and buttons in order.
struct AlertSpec {
    enum class Style { Warning, Informational };
    Style style = Style::Informational;
    QString title;
    QString text;
    QStringList buttons;
};

// What the application shell needs of the desktop: alerts, opening addresses, the main
// screen's and every monitor's usable area.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Shows the alert and waits for the answer: the index of the pressed button, -1 when
    // dismissed. The program goes on meanwhile; no other window is blocked.
    virtual int runModalAlert(const AlertSpec& alert) = 0;
    // Tells something without taking the keyboard from whatever has it: a desktop
    // notification where a notification server runs, else a window that never takes the
    // focus and has no default button. Returns at once; `onAction`, when given, runs later
    // with the index of the button (the notification's action) the user chose, never when
    // it is only dismissed.
    virtual void notify(const AlertSpec& alert, std::function<void(int)> onAction = {}) = 0;
    // Hands the address to the desktop's handler (browser, mail program).
    virtual bool openUrl(const QUrl& url) = 0;
    // The main screen's area without panels and docks, top-down logical coordinates;
    // nullopt when there is no screen.
    virtual std::optional<QRect> mainScreenAvailableGeometry() const = 0;
    // Every monitor's usable area and which one is the main one; here only the main screen's.
    virtual ScreenLayout screenLayout() const {
        ScreenLayout layout;
        if (const std::optional<QRect> main = mainScreenAvailableGeometry())
            layout.monitors.append({QStringLiteral("main"), *main});
        return layout;
    }
};

} // namespace kelpling
