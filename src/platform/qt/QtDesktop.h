#pragma once

#include "platform/Desktop.h"

namespace kelpling {

// Alerts as QMessageBox, addresses through QDesktopServices, the primary screen's
// available geometry.
class QtDesktop final : public Desktop {
public:
    int runModalAlert(const AlertSpec& alert) override;
    bool openUrl(const QUrl& url) override;
    std::optional<QRect> mainScreenAvailableGeometry() const override;
};

} // namespace kelpling
