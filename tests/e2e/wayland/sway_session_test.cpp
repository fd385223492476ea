// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Kelpling on a real Wayland compositor: headless sway with Xwayland, a native Wayland
// window (foot) holding the focus, the input service fed by recorded devices. The keys typed
// are counted exactly, and the pet floats above the windows on every workspace by the sway
// rules the README gives.
#include "HeadlessSway.h"
#include "InputServiceHarness.h"

#include "data/ActivityRecords.h"
#include "support/SavedCounts.h"
#include "support/TestPlatform.h"
#include "support/XvfbDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace kelpling;
using namespace kelpling::test;

namespace {

// The rules the README gives for sway: the pet floats 20 points inside the output's top-right
// corner (sway places new floating windows in the middle), on every workspace, never taking
// the focus; nor does the program's own notice.
const QStringList kPetRules = {
    QStringLiteral("for_window [class=\"Kelpling\" title=\"^Kelpling$\"] floating enable, "
                   "sticky enable, move position 100 ppt 0 ppt, move left 100 px, "
                   "move down 20 px"),
    QStringLiteral("no_focus [class=\"Kelpling\" title=\"^Kelpling$\"]"),
    QStringLiteral("no_focus [class=\"Kelpling\" window_role=\"^kelpling-notice$\"]"),
};

// The first node of the tree that `match` accepts.
std::optional<QJsonObject> findNode(const QJsonObject& node,
                                    const std::function<bool(const QJsonObject&)>& match) {
    if (match(node))
        return node;
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            if (auto found = findNode(child.toObject(), match))
                return found;
    return std::nullopt;
}

qint64 hourlyKeystrokes(const ProgramUnderTest& program) {
    return savedHourlyTotals(program.hourlyFile()).value_or(HourlyActivityMetrics{}).keystrokes;
}

} // namespace

TEST(WaylandSession, KeysTypedIntoANativeWindowAreCountedAndThePetFloatsOnTop) {
    if (findProgram(QStringLiteral("foot")).isEmpty())
        GTEST_SKIP() << "foot is not installed";
    HeadlessSway sway(kPetRules);
    if (!sway.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(sway.skipReason());

    // A native Wayland window with the focus.
    ASSERT_TRUE(sway.startClient({QStringLiteral("foot"), QStringLiteral("--app-id=kelpfoot")}));
    const auto foot = [&] {
        return findNode(sway.tree().object(), [](const QJsonObject& n) {
            return n.value(QLatin1String("app_id")).toString() == QLatin1String("kelpfoot");
        });
    };
    ASSERT_TRUE(waitUntil([&] { return foot().has_value(); }, 20000)) << "foot did not map";

    // The input service among recorded devices: a keyboard plugged in 4 s from now.
    QTemporaryDir socketDir;
    const QString socketPath = socketDir.path() + QStringLiteral("/inputd.sock");
    InputServiceUnderTest service({QStringLiteral("add@4:kbd:5:kbd50")}, 0, socketPath);
    if (!service.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(service.skipReason());
    ASSERT_TRUE(service.waitListening()) << service.output().constData();

    // Kelpling in the Wayland session, its windows through Xwayland.
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), sway.xDisplay(),
                             {QStringLiteral("WAYLAND_DISPLAY=") + sway.waylandDisplay()});
    QDir().mkpath(QFileInfo(program.settingsFile()).path());
    QFile settings(program.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nanalytics_enabled=false\n"
                   "updateEndpoint=http://127.0.0.1:9/app-version.json\n"
                   "inputServiceSocket=" +
                   socketPath.toUtf8() + "\n");
    settings.close();
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);

    // The pet: an Xwayland window, floating and sticky; foot keeps the focus.
    std::optional<QJsonObject> pet;
    ASSERT_TRUE(waitUntil(
        [&] {
            pet = findNode(sway.tree().object(), [](const QJsonObject& n) {
                return n.value(QLatin1String("window_properties"))
                               .toObject()
                               .value(QLatin1String("class"))
                               .toString() == QLatin1String("Kelpling") &&
                       n.value(QLatin1String("name")).toString() == QLatin1String("Kelpling");
            });
            return pet.has_value();
        },
        20000))
        << program.output().constData();
    EXPECT_EQ(pet->value(QLatin1String("type")).toString(), QStringLiteral("floating_con"));
    EXPECT_TRUE(pet->value(QLatin1String("sticky")).toBool());
    const QJsonObject rect = pet->value(QLatin1String("rect")).toObject();
    EXPECT_EQ(QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
                    rect.value(QLatin1String("width")).toInt(),
                    rect.value(QLatin1String("height")).toInt()),
              QRect(1280 - 100, 20, 80, 80));
    ASSERT_TRUE(foot());
    EXPECT_TRUE(foot()->value(QLatin1String("focused")).toBool()) << "the pet took the focus";

    // Typed while foot has the focus: every key counted, none twice.
    EXPECT_TRUE(waitUntil([&] { return hourlyKeystrokes(program) == 51; }, 30000))
        << hourlyKeystrokes(program) << "\n"
        << program.output().constData() << service.output().constData();
    sway.screenshot(artifactsDir() + QStringLiteral("/wayland_sway_session.png"));
    EXPECT_TRUE(program.stop()) << program.output().constData();
}

TEST(WaylandSession, TheStartNoticeWithoutANotificationServiceShowsAboveAndLeavesTheKeysToFoot) {
    for (const char* tool : {"foot", "wtype"})
        if (findProgram(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    HeadlessSway sway(kPetRules);
    if (!sway.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(sway.skipReason());

    // A native Wayland window with the focus, whose shell notes the line it reads.
    const QString typed = sway.runtimeDir() + QStringLiteral("/foot-read-a-line");
    ASSERT_TRUE(
        sway.startClient({QStringLiteral("foot"), QStringLiteral("--app-id=kelpfoot"),
                          QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("read line; echo read > %1; exec sleep 600").arg(typed)}));
    const auto foot = [&] {
        return findNode(sway.tree().object(), [](const QJsonObject& n) {
            return n.value(QLatin1String("app_id")).toString() == QLatin1String("kelpfoot");
        });
    };
    ASSERT_TRUE(waitUntil([&] { return foot().has_value(); }, 20000)) << "foot did not map";

    // Kelpling in the Wayland session, its windows through Xwayland, with no input service to
    // count through and no notification service on its session bus: its own notice tells.
    QTemporaryDir socketDir;
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), sway.xDisplay(),
                             {QStringLiteral("WAYLAND_DISPLAY=") + sway.waylandDisplay(),
                              QStringLiteral("XDG_SESSION_TYPE=wayland")});
    QDir().mkpath(QFileInfo(program.settingsFile()).path());
    QFile settings(program.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nanalytics_enabled=false\n"
                   "updateEndpoint=http://127.0.0.1:9/app-version.json\n"
                   "inputServiceSocket=" +
                   socketDir.path().toUtf8() + "/no-service.sock\n");
    settings.close();
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);

    const auto notice = [&] {
        return findNode(sway.tree().object(), [](const QJsonObject& n) {
            return n.value(QLatin1String("name"))
                .toString()
                .startsWith(QLatin1String("Nothing Can Be Counted"));
        });
    };
    ASSERT_TRUE(waitUntil([&] { return notice().has_value(); }, 20000))
        << program.output().constData();
    // Above foot: sway draws floating windows over the tiled ones, and the notice is one of
    // them, in view; foot keeps the focus.
    const auto expectAboveAndUnfocused = [&](const char* when) {
        const std::optional<QJsonObject> n = notice();
        ASSERT_TRUE(n) << when << ": the notice is gone";
        EXPECT_EQ(n->value(QLatin1String("type")).toString(), QStringLiteral("floating_con"))
            << when;
        EXPECT_TRUE(n->value(QLatin1String("visible")).toBool()) << when;
        EXPECT_FALSE(n->value(QLatin1String("focused")).toBool()) << when;
        ASSERT_TRUE(foot()) << when;
        EXPECT_TRUE(foot()->value(QLatin1String("focused")).toBool())
            << when << ": foot lost the focus";
    };
    QThread::msleep(500);
    expectAboveAndUnfocused("shown");

    // Return, typed on the compositor's keyboard: foot reads its line; the notice stays.
    // (wtype's keyboard is a new one with a keymap of its own: the key follows 300 ms after
    // it, or foot, still taking the keymap in, can miss it.)
    ASSERT_TRUE(
        sway.startClient({QStringLiteral("wtype"), QStringLiteral("-s"), QStringLiteral("300"),
                          QStringLiteral("-k"), QStringLiteral("Return")}));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(typed); }, 10000))
        << "Return did not reach foot";
    QThread::msleep(300);
    expectAboveAndUnfocused("after Return");
    sway.screenshot(artifactsDir() + QStringLiteral("/wayland_sway_notice.png"));
    EXPECT_TRUE(program.stop()) << program.output().constData();
}
