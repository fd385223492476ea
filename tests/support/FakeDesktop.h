#pragma once

#include "platform/Desktop.h"
#include "platform/LoginItem.h"

#include <QList>

namespace kelpling::test {

// Records alerts and opened addresses; answers every alert with `answer`.
class FakeDesktop : public Desktop {
public:
    int answer = 1;
    std::optional<QRect> screen = QRect(0, 0, 1440, 875);
    QList<AlertSpec> alerts;
    QList<QUrl> opened;

    int runModalAlert(const AlertSpec& alert) override {
        alerts.append(alert);
        return answer;
    }
    bool openUrl(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    std::optional<QRect> mainScreenAvailableGeometry() const override { return screen; }
};

// Records registrations; succeeds unless told otherwise.
class FakeLoginItem : public LoginItem {
public:
    bool succeed = true;
    QList<bool> calls;
    bool registerItem(QString*) override {
        calls.append(true);
        return succeed;
    }
    bool unregisterItem(QString*) override {
        calls.append(false);
        return succeed;
    }
};

} // namespace kelpling::test
