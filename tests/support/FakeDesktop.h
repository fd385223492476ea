// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Desktop.h"
#include "platform/LoginItem.h"

#include <QList>

namespace kelpling::test {

// Records alerts (those that wait for an answer and notices alike) and opened addresses;
// answers every alert with `answer`, a notice's action at once when `answer` is one (-1: the
// notice is closed unanswered).
class FakeDesktop : public Desktop {
public:
    int answer = 1;
    std::optional<QRect> screen = QRect(0, 0, 1440, 875);
    QList<AlertSpec> alerts;
    int waitedFor = 0; // alerts whose caller waited for the answer
    QList<QUrl> opened;

    int runModalAlert(const AlertSpec& alert) override {
        alerts.append(alert);
        ++waitedFor;
        return answer;
    }
    void notify(const AlertSpec& alert, std::function<void(int)> onAction) override {
        alerts.append(alert);
        if (onAction && answer >= 0 && answer < alert.buttons.size())
            onAction(answer);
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
