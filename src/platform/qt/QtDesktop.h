// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Desktop.h"

#include <QVariantMap>

#include <memory>

class QMessageBox;

namespace kelpling {

class WindowSystem;

// An alert as a message box, wide enough for its text: the title fits the title bar, and a
// short message is not wrapped at all; a longer one wraps at word boundaries (between
// characters for Chinese), at most about 520 points a line. Buttons in the order given, the
// first the default.
std::unique_ptr<QMessageBox> makeAlertBox(const AlertSpec& alert);

// The hints every notice is sent with: the program's desktop entry ("desktop-entry"), so shells
// show its name and icon.
QVariantMap notificationHints();

// Alerts as QMessageBox, notices through the freedesktop notification service (a message box
// that never takes the focus where none runs), addresses through QDesktopServices, the
// primary screen's available geometry, and every screen's.
class QtDesktop final : public Desktop {
public:
    // The window system the notices' fallback window is kept above with; none: Qt's own
    // stays-on-top alone.
    void setWindowSystem(WindowSystem* windows) { m_windows = windows; }
    int runModalAlert(const AlertSpec& alert) override;
    void notify(const AlertSpec& alert, std::function<void(int)> onAction = {}) override;
    bool openUrl(const QUrl& url) override;
    std::optional<QRect> mainScreenAvailableGeometry() const override;
    ScreenLayout screenLayout() const override;

private:
    WindowSystem* m_windows = nullptr;
};

} // namespace kelpling
