// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Skin files made to get out of the skins folder, through the real folder watcher, the skins
// tab and the pet: every file is listed or skipped with a reason, told once, and no file
// outside the folder is ever opened (an inotify record of the folder beside it).
#include "base/Log.h"
#include "pet/PetVisualView.h"
#include "pet/SkinManager.h"
#include "pet/UserSkins.h"
#include "platform/none/FixedBundleInfo.h"
#include "services/UpdateService.h"
#include "support/FakeDesktop.h"
#include "support/OpenRecord.h"
#include "support/TestPlatform.h"
#include "ui/profile/SkinsView.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

QByteArray png(QSize size, Qt::GlobalColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An SVG document in `encoding`, with its byte-order mark and declaration.
QByteArray encoded(const QString& body, QStringConverter::Encoding encoding, const char* name) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QLatin1String(name)) +
        body);
}

QString svgWith(const QString& inside) {
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"40\" "
               "viewBox=\"0 0 40 40\"><circle cx=\"20\" cy=\"20\" r=\"18\" fill=\"#00aa00\"/>") +
           inside + QStringLiteral("</svg>");
}

} // namespace

TEST(HostileSkins, EveryFileIsListedOrSkippedWithAReasonAndNothingOutsideIsOpened) {
    TestPlatform tp;
    const QString folder = tp.root() + QStringLiteral("/Skins");
    const QString outside = tp.root() + QStringLiteral("/outside");
    writeFile(outside + QStringLiteral("/secret.txt"), "not for skins");
    writeFile(outside + QStringLiteral("/picture.png"), png({8, 8}, Qt::red));
    writeFile(outside + QStringLiteral("/nice.svg"), svgWith({}).toUtf8());
    // The SVG reader opens an <image> of "#secret.txt" as a file of the working folder.
    writeFile(outside + QStringLiteral("/#secret.txt"), "not for skins either");
    ASSERT_TRUE(QDir().mkpath(folder));
    OpenRecord record(outside);
    ASSERT_TRUE(record.valid());
    // The working folder is the one watched too: a reference resolved against it is caught.
    const QString workingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(outside));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(workingFolder); });

    const QString picture = outside + QStringLiteral("/picture.png");
    const QString secret = outside + QStringLiteral("/secret.txt");
    const QString image = QStringLiteral("<image xlink:href=\"%1\" width=\"40\" height=\"40\"/>");
    const QString plainImage = QStringLiteral("<image href=\"%1\" width=\"40\" height=\"40\"/>");
    const QByteArray embeddedPng = png({4, 4}, Qt::blue).toBase64();
    const QByteArray embeddedSvg = svgWith(image.arg(picture)).toUtf8().toBase64();
    // Six levels of ten <use> each of the level below: 66 elements, a million drawn.
    QString fanOut = QStringLiteral("<defs><rect id=\"g0\" width=\"1\" height=\"1\"/>");
    for (int level = 1; level <= 6; ++level) {
        fanOut += QStringLiteral("<g id=\"g%1\">").arg(level);
        for (int i = 0; i < 10; ++i)
            fanOut += QStringLiteral("<use xlink:href=\"#g%1\"/>").arg(level - 1);
        fanOut += QStringLiteral("</g>");
    }
    fanOut += QStringLiteral("</defs><use xlink:href=\"#g6\"/>");
    using E = QStringConverter::Encoding;
    struct Case {
        QByteArray name;
        QByteArray bytes;
        const char* reason; // nullptr: listed
    };
    const Case cases[] = {
        {"plain.svg", svgWith({}).toUtf8(), nullptr},
        {"embedded.svg",
         svgWith(plainImage.arg(QLatin1String("data:image/png;base64,") + embeddedPng)).toUtf8(),
         nullptr},
        {"utf8.svg", encoded(svgWith(image.arg(picture)), E::Utf8, "UTF-8"), "outside file"},
        {"utf16.svg", encoded(svgWith(image.arg(picture)), E::Utf16LE, "UTF-16"), "outside file"},
        {"utf16be.svg",
         encoded(svgWith(QStringLiteral("<use xlink:href=\"%1#x\"/>").arg(secret)), E::Utf16BE,
                 "UTF-16"),
         "outside file"},
        {"utf32.svg", encoded(svgWith(plainImage.arg(picture)), E::Utf32LE, "UTF-32"),
         "outside file"},
        {"relative.svg", svgWith(image.arg(QLatin1String("../outside/picture.png"))).toUtf8(),
         "outside file"},
        {"fileurl.svg", svgWith(image.arg(QLatin1String("file://") + picture)).toUtf8(),
         "outside file"},
        {"hashimage.svg", svgWith(image.arg(QLatin1String("#secret.txt"))).toUtf8(),
         "outside file"},
        {"spacedata.svg",
         svgWith(plainImage.arg(QLatin1String(" data:image/png;base64,") + embeddedPng)).toUtf8(),
         "outside file"},
        {"fill.svg",
         svgWith(
             QStringLiteral("<rect width=\"9\" height=\"9\" style=\"fill:url(%1)\"/>").arg(picture))
             .toUtf8(),
         "outside file"},
        {"import.svg",
         svgWith(QStringLiteral("<style>@import url(%1);</style>").arg(secret)).toUtf8(),
         "imports"},
        {"base.svg",
         svgWith(QStringLiteral("<g xml:base=\"%1/\"><image xlink:href=\"#a\"/></g>").arg(outside))
             .toUtf8(),
         "base address"},
        {"entity.svg",
         "<!DOCTYPE svg [<!ENTITY x SYSTEM \"" + secret.toUtf8() + "\">]>" +
             svgWith(QStringLiteral("<text>&x;</text>")).toUtf8(),
         "document type"},
        {"entity16.svg",
         encoded(QStringLiteral("<!DOCTYPE svg [<!ENTITY x SYSTEM \"%1\">]>").arg(secret) +
                     svgWith(QStringLiteral("<text>&x;</text>")),
                 E::Utf16LE, "UTF-16"),
         "document type"},
        {"stylesheet.svg",
         "<?xml-stylesheet href=\"" + secret.toUtf8() + "\"?>" + svgWith({}).toUtf8(),
         "processing instructions"},
        {"pixels.svg",
         svgWith(plainImage
                     .arg(QLatin1String("data:image/png;base64,") +
                          png({4000, 4000}, Qt::blue).toBase64())
                     .repeated(2))
             .toUtf8(),
         "larger than 4096 x 4096 together"},
        {"nested.svg",
         svgWith(plainImage.arg(QLatin1String("data:image/svg+xml;base64,") + embeddedSvg))
             .toUtf8(),
         "not a PNG or JPEG"},
        {"uses.svg", svgWith(fanOut).toUtf8(), "draws more than 20000"},
        {"self.svg", svgWith(QStringLiteral("<g id=\"a\"><use xlink:href=\"#a\"/></g>")).toUtf8(),
         "draws itself"},
        {"many.svg",
         svgWith(QStringLiteral("<rect width=\"1\" height=\"1\"/>").repeated(25000)).toUtf8(),
         "more than 20000 elements"},
        {"huge.png", png({5000, 2}, Qt::green), "larger than 4096 x 4096"},
        {"fake.png", "not a png", "not a readable PNG"},
        {"notes.txt", "a skin?", "not an SVG or PNG"},
        {"good.svg", svgWith({}).toUtf8(), nullptr},
        {"good.png", png({16, 16}, Qt::yellow), nullptr},
        {"bad\xff\xfe.svg", svgWith({}).toUtf8(), "not valid UTF-8"},
    };
    // A name that is not UTF-8 cannot go through QString: written, and removed (the
    // temporary folder cannot see it), by its bytes.
    const auto removeByBytes = qScopeGuard([&] {
        for (const Case& c : cases)
            ::unlink((QFile::encodeName(folder) + '/' + c.name).constData());
    });
    for (const Case& c : cases) {
        const QByteArray path = QFile::encodeName(folder) + '/' + c.name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << c.name.constData();
        ASSERT_EQ(::write(fd, c.bytes.constData(), size_t(c.bytes.size())),
                  ssize_t(c.bytes.size()));
        ::close(fd);
    }
    // Not plain files, and links: one out of the folder, one within it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/fifo.svg")).constData(), 0644),
              0);
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/folder.svg")));
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/nice.svg"), folder + QStringLiteral("/out.svg")));
    ASSERT_TRUE(QFile::link(QStringLiteral("plain.svg"), folder + QStringLiteral("/alias.svg")));

    LogCapture log;
    SkinManager skins(*tp.defaults, nullptr, folder);
    FakeDesktop desktop;
    const FixedBundleInfo bundle;
    SkinsView view(skins, std::make_shared<UpdateService>(tp.platform(), bundle), desktop,
                   *tp.defaults, bundle);
    view.resize(757, 500);
    view.show();
    PetVisualView pet(skins);
    pet.resize(80, 80);
    pet.show();

    QStringList listed;
    for (const PetSkin& s : skins.skins())
        if (s.id.startsWith(kUserSkinPrefix))
            listed << s.id;
    EXPECT_EQ(listed, (QStringList{"user:alias", "user:embedded", "user:good.png", "user:good.svg",
                                   "user:plain"}));
    const QList<SkippedUserSkin>& skipped = skins.userSkinFolder()->skipped();
    const auto reasonOf = [&](const QString& name) {
        for (const SkippedUserSkin& s : skipped)
            if (s.name == name)
                return s.why;
        return QStringLiteral("(not skipped)");
    };
    for (const Case& c : cases) {
        if (!c.reason)
            continue;
        const QString name = outsideBytes(c.name);
        EXPECT_TRUE(reasonOf(name).contains(QLatin1String(c.reason)))
            << qPrintable(name) << ": " << qPrintable(reasonOf(name));
    }
    EXPECT_TRUE(reasonOf(QStringLiteral("fifo.svg")).contains(QLatin1String("not a plain file")));
    EXPECT_TRUE(reasonOf(QStringLiteral("folder.svg")).contains(QLatin1String("not a plain file")));
    EXPECT_TRUE(reasonOf(QStringLiteral("out.svg")).contains(QLatin1String("out of the folder")));
    const auto withReason = std::count_if(std::begin(cases), std::end(cases),
                                          [](const Case& c) { return c.reason != nullptr; });
    EXPECT_EQ(skipped.size(), withReason + 3);

    // Each one told once, at the warning level, on one short line, however often the folder
    // is looked at again.
    skins.reloadUserSkins();
    skins.reloadUserSkins();
    const QStringList told = log.lines().filter(QStringLiteral("[Skins] skipped"));
    EXPECT_EQ(told.size(), skipped.size()) << qPrintable(told.join(u'\n'));
    for (const QString& line : told) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("🔴 [Skins] skipped "))) << qPrintable(line);
        EXPECT_LT(line.size(), 400) << qPrintable(line);
    }

    // The tab and the pet draw every skin listed.
    const auto drawEverything = [&] {
        view.grab();
        for (const QString& id : listed) {
            skins.selectSkin(id);
            pet.grab();
        }
    };
    drawEverything();

    // A skin listed, then written over in place with an outside reference: drawn again
    // before the folder is looked at, it is still what was read; then it is skipped.
    const QString swapped = folder + QStringLiteral("/plain.svg");
    {
        QFile file(swapped);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(encoded(svgWith(image.arg(picture)), E::Utf16LE, "UTF-16"));
    }
    drawEverything();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return reasonOf(QStringLiteral("plain.svg")).contains(QLatin1String("outside file"));
        },
        5000));
    EXPECT_EQ(skins.skin(QStringLiteral("user:plain")), nullptr);
    // The link to it reads the same bytes: skipped too.
    EXPECT_TRUE(reasonOf(QStringLiteral("alias.svg")).contains(QLatin1String("outside file")));
    view.grab();
    pet.grab();

    EXPECT_EQ(record.opened(), QStringList()) << "a file outside the skins folder was opened";
    // The record does see an open: the test's own.
    QFile control(picture);
    ASSERT_TRUE(control.open(QIODevice::ReadOnly));
    EXPECT_TRUE(record.opened().contains(QStringLiteral("picture.png")));
}

TEST(HostileSkins, AFileReplacedManyTimesASecondIsLookedAtAtMostOnceASecond) {
    TestPlatform tp;
    const QString folder = tp.root() + QStringLiteral("/Skins");
    writeFile(folder + QStringLiteral("/busy.svg"), "<svg");
    LogCapture log;
    SkinManager skins(*tp.defaults, nullptr, folder);
    const int looksBefore = skins.userSkinFolder()->looks();
    int listChanges = 0;
    QObject::connect(&skins, &SkinManager::skinsChanged, [&] { ++listChanges; });
    // 50 replacements a second for two seconds, each a new file and a new reason-less
    // version: the folder is looked at about twice, and the file told about as often.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 100; ++i) {
        writeFile(folder + QStringLiteral("/busy.svg.tmp"), i % 2 ? "<svg" : "<sv");
        QFile::remove(folder + QStringLiteral("/busy.svg"));
        QFile::rename(folder + QStringLiteral("/busy.svg.tmp"),
                      folder + QStringLiteral("/busy.svg"));
        QTest::qWait(20);
    }
    QTest::qWait(1100);
    const qint64 elapsed = clock.elapsed();
    const int looks = skins.userSkinFolder()->looks() - looksBefore;
    const qsizetype told = log.lines().filter(QStringLiteral("skipped busy.svg")).size();
    std::printf("100 replacements in %lld ms: %d looks at the folder, %lld lines told\n",
                static_cast<long long>(elapsed), looks, static_cast<long long>(told));
    EXPECT_LE(looks, elapsed / SkinManager::kRescanIntervalMs + 1);
    EXPECT_LE(told, looks + 1);
    EXPECT_EQ(listChanges, 0); // never a skin: nothing to draw again
}

// Figures, not assertions: the largest SVG allowed (20000 elements) costs its check and one
// rendering for its card; a repaint of the tab after that draws the picture kept.
TEST(HostileSkins, TheLargestSvgAllowedIsRenderedOnceNotAtEveryRepaint) {
    TestPlatform tp;
    const QString folder = tp.root() + QStringLiteral("/Skins");
    QString rects;
    for (int i = 0; i < kMaxUserSkinElements - 2; ++i)
        rects += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"1\" height=\"1\" fill=\"#0a0\"/>")
                     .arg(i % 40)
                     .arg(i / 40 % 40);
    writeFile(folder + QStringLiteral("/large.svg"), svgWith(rects).toUtf8());
    QElapsedTimer clock;
    clock.start();
    SkinManager skins(*tp.defaults, nullptr, folder);
    const qint64 read = clock.restart();
    ASSERT_NE(skins.skin(QStringLiteral("user:large")), nullptr);
    FakeDesktop desktop;
    const FixedBundleInfo bundle;
    SkinsView view(skins, std::make_shared<UpdateService>(tp.platform(), bundle), desktop,
                   *tp.defaults, bundle);
    view.resize(757, 1400); // every card in sight
    view.show();
    clock.restart();
    view.grab();
    const qint64 first = clock.restart();
    for (int i = 0; i < 10; ++i)
        view.grab();
    const qint64 again = clock.elapsed() / 10;
    std::printf("an SVG of %d elements: read and checked in %lld ms; the tab drawn first in "
                "%lld ms, then in %lld ms a repaint\n",
                kMaxUserSkinElements - 1, static_cast<long long>(read),
                static_cast<long long>(first), static_cast<long long>(again));
}
