// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The anonymous daily heartbeat, told and switchable in the settings tab: switched off, the
// program sends nothing (against a collector on loopback). Runs in English and in Chinese
// with the rest of this folder.
#include "pet/SkinManager.h"
#include "platform/BundleInfo.h"
#include "platform/none/FixedBundleInfo.h"
#include "platform/SystemProxySettings.h"
#include "services/AnalyticsService.h"
#include "services/ServiceSettings.h"
#include "services/UpdateService.h"
#include "support/FakeDesktop.h"
#include "support/TestPlatform.h"
#include "text/Texts.h"
#include "ui/profile/SettingsView.h"
#include "unit/services/LoopbackServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {
class NoProxy final : public SystemProxySettings {
public:
    std::optional<QVariantMap> read() const override { return std::nullopt; }
};
} // namespace

TEST(HeartbeatSwitch, OnAsItStartsAndSwitchedOffNothingIsSent) {
    {
        LoopbackServer collector;
        collector.post("/v1/event", [](const auto&, httplib::Response& res) {
            res.set_content(R"({"ok":true})", "application/json");
        });
        collector.start();
        TestPlatform tp(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
        tp.defaults->setValue(ServiceSettings::analyticsEndpointKey,
                              collector.url(QStringLiteral("/v1/event")));
        SkinManager skins(*tp.defaults);
        FakeDesktop desktop;
        const FixedBundleInfo bundle;
        SettingsView view(skins, *tp.defaults, nullptr, {}, {});
        QCheckBox* heartbeat = view.heartbeatSwitch();
        // On, as the heartbeat starts, and saying what it sends in the user's language.
        EXPECT_TRUE(heartbeat->isChecked());
        EXPECT_EQ(heartbeat->text(), text::get(text::Key::heartbeat_switch));
        const bool chinese = qEnvironmentVariable("LANGUAGE").startsWith(QLatin1String("zh"));
        EXPECT_TRUE(heartbeat->text().contains(chinese ? QStringLiteral("心跳")
                                                       : QStringLiteral("heartbeat")))
            << qPrintable(heartbeat->text());

        heartbeat->click();
        EXPECT_FALSE(tp.defaults->boolValue(QStringLiteral("analytics_enabled"), true));
        NoProxy proxy;
        AnalyticsService analytics(tp.platform(), bundle, proxy);
        analytics.trackDAUIfNeeded();
        QTest::qWait(300);
        EXPECT_EQ(collector.requestCount(), 0u);
        // Switched on again: one heartbeat goes out.
        heartbeat->click();
        analytics.trackDAUIfNeeded();
        EXPECT_TRUE(QTest::qWaitFor([&] { return collector.requestCount() == 1; }, 10000));
    }
}
