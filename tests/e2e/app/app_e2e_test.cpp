// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on an Xvfb display of its own, used as a person would: rest the
// pointer on the pet, read the popover, open the profile center from it, switch to the
// skins tab, choose skin 3 and see the pet change, then quit from the popover and find
// every key press in the history file. Screenshots of each step are kept.
#include "support/desktop/ScreenDriver.h"
#include "support/OpenRecord.h"
#include "support/SavedCounts.h"
#include "support/TestPlatform.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSettings>
#include <QStringEncoder>
#include <QTest>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

class AppEndToEnd : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (!IsSkipped())
            startDisplay(QStringLiteral("app_e2e"));
    }
};

} // namespace

TEST_F(AppEndToEnd, PopoverProfileCenterSkinChoiceAndQuit) {
    ScreenDriver& screen = *m_screen;
    screen.moveTo({200, 900});
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);

    // The pet appears in the top-right corner wearing the default ocean-blue skin.
    ASSERT_TRUE(screen.waitForScreen(petIsBlue, QStringLiteral("1_pet")))
        << program.output().constData();

    // Keys typed anywhere count; then the pointer rests on the pet and the popover opens.
    screen.xdotool({QStringLiteral("type"), QStringLiteral("hello")});
    screen.moveTo(kPetWindow.center());
    std::optional<QRect> popover = screen.waitForPopover(QStringLiteral("2_popover"));
    ASSERT_TRUE(popover);
    EXPECT_LE(popover->right(), kPetWindow.left()); // beside the pet, on screen

    // The profile center button: the dark icon below the orange scroll icon, left column.
    const auto profileButton = findProfileButton(screen.screenshot(), *popover);
    ASSERT_TRUE(profileButton) << "no profile-center button";
    screen.clickAt(*profileButton);

    // The profile center opens, centred, on the data center; switch to the skins tab.
    ASSERT_TRUE(screen.waitForScreen(
        [](const QImage& s) {
            return meanColor(s, kProfileWindow.adjusted(300, 20, -300, -500)).lightness() > 200;
        },
        QStringLiteral("3_profile_center")));
    screen.clickAt(kSkinsTab);
    // The third card: the grid is 709 wide (inset 24 in a tab inset 24): 4 columns of 162.25.
    const double column = (805 - 48 - 48 - 3 * 20) / 4.0;
    const QPoint thirdCard =
        kProfileWindow.topLeft() +
        QPoint(qRound(24 + 24 + 2 * (column + 20) + column / 2), 72 + 24 + 24 + 58);
    ASSERT_TRUE(screen.waitForScreen(
        [&](const QImage& s) {
            const QColor c = meanColor(s, QRect(thirdCard - QPoint(20, 20), QSize(40, 40)));
            return c.red() > c.blue() + 20; // the cherry-pink card
        },
        QStringLiteral("4_skins_tab")));
    screen.clickAt(thirdCard);

    // The pet changes at once.
    ASSERT_TRUE(screen.waitForScreen(petIsPink, QStringLiteral("5_pet_in_skin_3")));

    // Quit from the popover right after typing: the flush on quit writes every key press.
    screen.xdotool({QStringLiteral("type"), QStringLiteral("world")});
    screen.moveTo(kPetWindow.center());
    popover = screen.waitForPopover(QStringLiteral("6_popover_again"));
    ASSERT_TRUE(popover);
    const auto quit = findQuitButton(screen.screenshot(), *popover);
    ASSERT_TRUE(quit) << "no quit button";
    screen.clickAt(*quit);
    EXPECT_TRUE(program.waitForExit(kScreenWaitMs)) << program.output().constData();

    EXPECT_EQ(savedHistoryKeystrokes(program.historyFile()), 10);
    QSettings settings(program.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("currentSkinId")).toString(), QStringLiteral("skin_3"));
}

// One copy per user and display, whatever the display's name: on a display named with 100
// characters (":000…0N", which X reads as display N), a second start opens the first copy's
// profile center and ends.
TEST_F(AppEndToEnd, ASecondStartOnADisplayWithALongNameOpensTheFirstCopysProfileCenter) {
    ScreenDriver& screen = *m_screen;
    const QString number = m_display->name().mid(1);
    const QString longName = u':' + QString(99 - number.size(), u'0') + number; // 100 characters
    ASSERT_EQ(longName.size(), 100);
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), longName);
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);
    ASSERT_TRUE(screen.waitForScreen(petIsBlue, QStringLiteral("long_display_pet")))
        << program.output().constData();
    ASSERT_EQ(screen.x11().viewableWindows(kProfileSize), 0);

    QElapsedTimer clock;
    clock.start();
    QByteArray output;
    EXPECT_EQ(program.runAnotherCopy(&output), 0) << output.constData();
    const qint64 ended = clock.elapsed();
    EXPECT_TRUE(output.contains("already running")) << output.constData();
    EXPECT_TRUE(
        waitUntil([&] { return screen.x11().viewableWindows(kProfileSize) == 1; }, kScreenWaitMs));
    const qint64 shown = clock.elapsed();
    std::printf("display name of %lld characters: the second copy ended after %lld ms, the "
                "profile center was on screen after %lld ms\n",
                static_cast<long long>(longName.size()), static_cast<long long>(ended),
                static_cast<long long>(shown));
    EXPECT_TRUE(program.isRunning());
}

// The real program with hostile skins in its folder: SVGs in UTF-16 and UTF-32 whose
// pictures are outside the folder, an entity, a FIFO, a name that is not UTF-8, two skins of
// one name, 25000 elements, a PNG too large, a skin written over in place while the skins
// tab shows it. Nothing outside the folder is opened (the kernel's record of the folder
// beside it), every file is told once, and the two skins of one name are both cards.
TEST_F(AppEndToEnd, HostileSkinsAreSkippedWithAReasonAndNothingOutsideTheFolderIsOpened) {
    ScreenDriver& screen = *m_screen;
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    const QString skins = program.dataHome() + QStringLiteral("/Kelpling/Skins");
    const QString outside = program.dataHome() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(skins));
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(red.save(outside + QStringLiteral("/picture.png")));
    OpenRecord record(outside);
    ASSERT_TRUE(record.valid());

    const QString svg = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"40\" height=\"40\" viewBox=\"0 0 40 40\"><circle cx=\"20\" cy=\"20\" r=\"18\" "
        "fill=\"#00aa00\"/>%1</svg>");
    const QString outsideImage =
        svg.arg(QStringLiteral("<image xlink:href=\"%1/picture.png\" width=\"40\" height=\"40\"/>")
                    .arg(outside));
    const auto encoded = [](const QString& text, QStringConverter::Encoding encoding,
                            const char* name) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        return QByteArray(encoder.encode(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(name)) +
            text));
    };
    QImage huge(5000, 2, QImage::Format_ARGB32);
    huge.fill(Qt::blue);
    QByteArray hugePng;
    {
        QBuffer buffer(&hugePng);
        buffer.open(QIODevice::WriteOnly);
        huge.save(&buffer, "PNG");
    }
    QByteArray redPng;
    {
        QBuffer buffer(&redPng);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
    }
    const std::pair<QByteArray, QByteArray> files[] = {
        {"utf16.svg", encoded(outsideImage, QStringConverter::Utf16LE, "UTF-16")},
        {"utf32.svg", encoded(outsideImage, QStringConverter::Utf32BE, "UTF-32")},
        {"entity.svg", "<!DOCTYPE svg [<!ENTITY x SYSTEM \"" +
                           (outside + QStringLiteral("/picture.png")).toUtf8() + "\">]>" +
                           svg.arg(QStringLiteral("<text>&x;</text>")).toUtf8()},
        {"many.svg",
         svg.arg(QStringLiteral("<rect width=\"1\" height=\"1\"/>").repeated(25000)).toUtf8()},
        {"huge.png", hugePng},
        {"good.svg", svg.arg(QString()).toUtf8()},
        {"good.png", redPng},
        {"swapped.svg", svg.arg(QString()).toUtf8()},
        {"bad\xff.svg", svg.arg(QString()).toUtf8()},
    };
    const auto removeByBytes = qScopeGuard([&] {
        for (const auto& [name, bytes] : files)
            ::unlink((QFile::encodeName(skins) + '/' + name).constData());
    });
    for (const auto& [name, bytes] : files) {
        const int fd = ::open((QFile::encodeName(skins) + '/' + name).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(skins + QStringLiteral("/fifo.svg")).constData(), 0644),
              0);

    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);
    ASSERT_TRUE(screen.waitForScreen(petIsBlue, QStringLiteral("hostile_skins_pet")))
        << program.output().constData();
    // The profile center, by a second start, on the skins tab: every card drawn.
    QByteArray second;
    ASSERT_EQ(program.runAnotherCopy(&second), 0) << second.constData();
    ASSERT_TRUE(
        waitUntil([&] { return screen.x11().viewableWindows(kProfileSize) == 1; }, kScreenWaitMs));
    screen.clickAt(kSkinsTab);
    // Scrolled to the end, where the user's own cards are.
    screen.moveTo(kProfileWindow.topLeft() + QPoint(kProfileSize.width() / 2, 250));
    screen.xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("10"),
                    QStringLiteral("5")});
    QTest::qWait(500);
    screen.keep(QStringLiteral("hostile_skins_tab"));

    // A listed skin written over in place with an outside picture, while its card shows.
    {
        QFile file(skins + QStringLiteral("/swapped.svg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(encoded(outsideImage, QStringConverter::Utf16LE, "UTF-16"));
    }
    // (The program may see the file empty first, between the truncation and the write, and
    // say so: the write is a change of its own, looked at again.)
    ASSERT_TRUE(waitUntil(
        [&] {
            return program.output().contains("skipped swapped.svg: it refers to an outside file");
        },
        kScreenWaitMs))
        << program.output().constData();
    QTest::qWait(500);
    screen.keep(QStringLiteral("hostile_skins_tab_after"));

    EXPECT_EQ(record.opened(), QStringList()) << "a file outside the skins folder was opened";
    const QByteArray output = program.output();
    for (const char* told :
         {"utf16.svg: it refers to an outside file", "utf32.svg: it refers to an outside file",
          "entity.svg: it has a document type", "many.svg: it has more than",
          "huge.png: larger than 4096", "fifo.svg: not a plain file",
          "bad\\xff.svg: its name is not valid UTF-8", "swapped.svg: it refers to an outside file"})
        EXPECT_EQ(output.count(QByteArray("🔴 [Skins] skipped ") + told), 1) << told << "\n"
                                                                            << output.constData();
    EXPECT_FALSE(output.contains("skipped good.")) << output.constData();
    EXPECT_TRUE(program.stop());
}
