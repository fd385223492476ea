// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/SystemProxySettings.h"
#include "services/UpdateService.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace kelpling {

inline void PrintTo(const UpdateInfo& i, std::ostream* os) {
    *os << "UpdateInfo{" << i.currentVersion.toStdString() << ", " << i.latestVersion.toStdString()
        << ", " << i.downloadURL.toString().toStdString() << "}";
}

inline void PrintTo(const ManualCheckResult& r, std::ostream* os) {
    switch (r.kind) {
    case ManualCheckResult::Kind::UpToDate:
        *os << "upToDate(" << r.currentVersion.toStdString() << ")";
        break;
    case ManualCheckResult::Kind::UpdateAvailable:
        *os << "updateAvailable(";
        PrintTo(r.info, os);
        *os << ")";
        break;
    case ManualCheckResult::Kind::Failed:
        *os << "failed(" << r.message.toStdString() << ")";
        break;
    }
}

namespace test {

// Longest wait for anything network-related; every wait is bounded by it.
inline constexpr int kWaitMs = 10000;

// Every call of one completion, and whether each came on the main thread.
template <class T> struct Calls {
    std::vector<T> values;
    int offMainThread = 0;

    auto recorder() {
        return [this](const T& v) {
            values.push_back(v);
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                ++offMainThread;
        };
    }
};

// Starts an operation with a recording completion and waits for it. Checks that the
// completion did not run inside the call, ran exactly once and on the main thread.
template <class T, class Start> T completeOnce(Start start) {
    auto calls = std::make_shared<Calls<T>>();
    start([calls](const T& v) { calls->recorder()(v); });
    EXPECT_TRUE(calls->values.empty()) << "the completion ran inside the call";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !calls->values.empty(); }, kWaitMs));
    QCoreApplication::processEvents(); // a second call would already be queued
    EXPECT_EQ(calls->values.size(), 1u);
    EXPECT_EQ(calls->offMainThread, 0);
    return calls->values.empty() ? T{} : calls->values.front();
}

inline std::optional<UpdateInfo> runAutomatic(UpdateService& service) {
    return completeOnce<std::optional<UpdateInfo>>(
        [&](auto done) { service.checkForUpdate(std::move(done)); });
}

inline ManualCheckResult runManual(UpdateService& service) {
    return completeOnce<ManualCheckResult>(
        [&](auto done) { service.checkForUpdateManually(std::move(done)); });
}

// Proxy settings fixed by the test.
class FixedProxySettings final : public SystemProxySettings {
public:
    explicit FixedProxySettings(std::optional<QVariantMap> settings)
        : m_settings(std::move(settings)) {}
    std::optional<QVariantMap> read() const override { return m_settings; }

private:
    std::optional<QVariantMap> m_settings;
};

} // namespace test
} // namespace kelpling
