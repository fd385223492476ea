// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pet/SkinManager.h"
#include "pet/UserSkins.h"
#include "support/TestPlatform.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

// A red round pet, 100 x 100, with its eyes marked (or not).
QByteArray redPet(bool eyes) {
    QByteArray svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">
<circle cx="50" cy="50" r="45" fill="#ff0000"/>)";
    // The two ids are what marks the eyes. Their centres, (30, 40) and (70, 40), are the source of
    // the points expected further down.
    if (eyes)
        svg += R"(<circle id="eye-left" cx="30" cy="40" r="5" fill="white"/>
<circle id="eye-right" cx="70" cy="40" r="5" fill="white"/>)";
    return svg + "</svg>";
}

QByteArray greenPng() {
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file name to take it from.
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(UserSkins, EveryReadableSvgOrPngIsASkinAndEverythingElseIsSkippedWithAReason) {
    TestPlatform tp;
    const QString folder = tp.root() + QStringLiteral("/Skins");
    struct File {
        const char* name;
        QByteArray bytes;
        bool usable;
    };
    // A bad file must not spoil the others. Besides empty and non-image content, two well-formed
    // SVGs are refused because they reach outside themselves, one through an image link and one
    // through an external entity.
    const File files[] = {
        {"red.svg", redPet(true), true},
        {"plain.svg", redPet(false), true},
        {"green.png", greenPng(), true},
        {"empty.svg", {}, false},
        {"text.svg", "this is not a picture", false},
        {"outside.svg",
         R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10"><image xlink:href="/etc/passwd" width="10" height="10"/></svg>)",
         false},
        {"entity.svg",
         R"(<!DOCTYPE svg [<!ENTITY x SYSTEM "file:///etc/hostname">]><svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><text>&x;</text></svg>)",
         false},
        {"fake.png", "not a png at all", false},
        {"notes.txt", "a skin?", false},
    };
    for (const File& f : files)
        writeFile(folder + u'/' + QLatin1String(f.name), f.bytes);
    // 50 MB (sparse): too large, never read whole.
    {
        QFile big(folder + QStringLiteral("/huge.svg"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Growing the file by resize sets its length without writing 50 MB of data.
        ASSERT_TRUE(big.resize(50LL * 1024 * 1024));
    }

    // Has to exist before the folder is read, or the messages about skipped files would be missed.
    LogCapture log;
    const QList<PetSkin> skins = readUserSkins(folder);
    QStringList ids;
    for (const PetSkin& s : skins)
        ids << s.id;
    // An id is "user:" plus the file name without its suffix, and the list is ordered by name. The
    // indexes used below rely on that: 0 is green, 1 plain, 2 red.
    EXPECT_EQ(ids, (QStringList{"user:green", "user:plain", "user:red"}));
    for (const char* skipped :
         {"empty.svg", "text.svg", "outside.svg", "entity.svg", "fake.png", "huge.svg"}) {
        // value(0) gives an empty string when no line names the file, so a missing message fails
        // the check instead of reading past the list.
        const QString line = log.lines().filter(QLatin1String(skipped)).value(0);
        EXPECT_TRUE(line.startsWith(QStringLiteral("🔴 [Skins] skipped "))) << skipped;
    }

    // Eyes where the file marks them, in the pet's points from its centre (100 wide fitted
    // into 40: 0.4 a unit); none on a file without marks or on a PNG.
    const PetSkin& red = skins[2];
    EXPECT_EQ(red.name, QStringLiteral("red.svg"));
    ASSERT_TRUE(red.hasEyes);
    // Left eye: 30 - 50 = -20 units, times 0.4 is -8; vertically 40 - 50 = -10 gives -4. The right
    // eye at 70 mirrors it to +8.
    EXPECT_NEAR(red.leftEye.x(), -8, 0.01);
    EXPECT_NEAR(red.leftEye.y(), -4, 0.01);
    EXPECT_NEAR(red.rightEye.x(), 8, 0.01);
    EXPECT_FALSE(skins[1].hasEyes);
    EXPECT_FALSE(skins[0].hasEyes);
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(readUserSkins(tp.root() + QStringLiteral("/none")).isEmpty());
}

TEST(UserSkins, TheManagerListsThemAfterTheBuiltInOnesFollowsTheFolderAndFallsBack) {
    TestPlatform tp;
    const QString folder = tp.root() + QStringLiteral("/Skins");
    writeFile(folder + QStringLiteral("/red.svg"), redPet(true));
    // Stored before construction: the manager has to read the folder while starting for this id to
    // name a known skin.
    tp.defaults->setValue(SkinManager::currentSkinKey, QStringLiteral("user:red"));
    SkinManager manager(*tp.defaults, nullptr, folder);
    // Twelve built-in skins and red.svg.
    ASSERT_EQ(manager.skins().size(), 13);
    EXPECT_EQ(manager.skins().last().id, QStringLiteral("user:red"));
    EXPECT_EQ(manager.currentSkin().id, QStringLiteral("user:red"));

    // A file added while running is listed at once; chosen, it is worn and remembered.
    QSignalSpy listed(&manager, &SkinManager::skinsChanged);
    QSignalSpy worn(&manager, &SkinManager::skinDidChange);
    writeFile(folder + QStringLiteral("/green.png"), greenPng());
    // qWaitFor keeps the event loop running, which the folder notification needs to arrive.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return manager.skin(QStringLiteral("user:green")) != nullptr; }, 5000));
    // At least one, as a single file write may be reported more than once.
    EXPECT_GE(listed.count(), 1);
    manager.selectSkin(QStringLiteral("user:green"));
    EXPECT_EQ(tp.defaults->value(SkinManager::currentSkinKey).toString(),
              QStringLiteral("user:green"));

    // The file worn goes away: the pet wears the default, and the choice waits for the file.
    worn.clear();
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/green.png")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return manager.skin(QStringLiteral("user:green")) == nullptr; }, 5000));
    EXPECT_EQ(manager.currentSkin().id, SkinManager::defaultSkinId);
    // The spy was cleared after green was chosen, so what it holds now comes from the removal. The
    // last entry is the one that counts if there are several.
    ASSERT_GE(worn.count(), 1);
    EXPECT_EQ(worn.last().at(0).value<PetSkin>().id, SkinManager::defaultSkinId);
}

// However many files the folder holds, what is kept of them is bounded: the first 200 skins
// by name; one past them is skipped with the reason, and listed once there is room.
TEST(UserSkins, AtMostTwoHundredSkinsAreKept) {
    TestPlatform tp;
    const QString folder = tp.root() + QStringLiteral("/Skins");
    for (int i = 0; i <= kMaxUserSkins; ++i)
        writeFile(folder + QStringLiteral("/skin%1.svg").arg(i, 3, 10, QLatin1Char('0')),
                  redPet(false));
    LogCapture log;
    UserSkinFolder skins(folder);
    EXPECT_EQ(skins.scan().size(), kMaxUserSkins);
    ASSERT_EQ(skins.skipped().size(), 1);
    EXPECT_EQ(skins.skipped().first().name, QStringLiteral("skin200.svg"));
    EXPECT_TRUE(skins.skipped().first().why.startsWith(QStringLiteral("more skins than")));
    EXPECT_EQ(log.lines().filter(QStringLiteral("skipped skin200.svg")).size(), 1);

    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/skin000.svg")));
    const QList<PetSkin> now = skins.scan();
    EXPECT_EQ(now.size(), kMaxUserSkins);
    EXPECT_EQ(now.last().id, QStringLiteral("user:skin200"));
    EXPECT_TRUE(skins.skipped().isEmpty());
}
