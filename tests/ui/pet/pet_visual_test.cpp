// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pet/PetVisualView.h"
#include "pet/SkinImageCache.h"
#include "pet/SkinManager.h"
#include "support/TestPlatform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace kelpling;
using namespace kelpling::test;

TEST(EyeOffset, ShiftsOnePointFiveTowardsThePointerOutsideTheDeadZone) {
    const QPointF window(100, 50); // tracking centre (145, 95) top-down
    struct Case {
        QPointF mouse;
        QPointF offset;
    };
    const Case cases[] = {
        {{145, 805}, {0, 0}},     // on the centre
        {{245, 805}, {1.5, 0}},   // right
        {{145, 705}, {0, 1.5}},   // below (y grows downwards)
        {{175, 765}, {0.9, 1.2}}, // exactly 50 away
        {{190, 805}, {1.5, 0}},   // exactly 45: full shift
        {{189.99, 805}, {0, 0}},  // 44.99: none
    };
    for (const Case& c : cases) {
        const QPointF o = eyeOffset(c.mouse, window, 900.0);
        EXPECT_NEAR(o.x(), c.offset.x(), 1e-9) << c.mouse.x() << "," << c.mouse.y();
        EXPECT_NEAR(o.y(), c.offset.y(), 1e-9) << c.mouse.x() << "," << c.mouse.y();
    }
    EXPECT_EQ(eyeOffset({1000, 0}, window, std::nullopt), QPointF(0, 0)); // no screen
    // A pet twice the size: the tracking centre at (190, 140), the dead zone 90 wide.
    EXPECT_EQ(eyeOffset({190, 760}, window, 900.0, 2), QPointF(0, 0));
    EXPECT_EQ(eyeOffset({279, 760}, window, 900.0, 2), QPointF(0, 0));
    EXPECT_EQ(eyeOffset({280, 760}, window, 900.0, 2), QPointF(1.5, 0));
}

namespace {
struct Fixture {
    TestPlatform tp;
    SkinManager skins{*tp.defaults};
    PetVisualView view{skins};
    Fixture() {
        view.setScreenHeightProvider([] { return std::optional<double>(900); });
        view.resize(80, 80);
    }
    QImage render(qreal dpr, QSize size = {80, 80}) {
        QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::white);
        QPainter p(&image);
        view.paintPet(p, QPointF(size.width() / 2.0, size.height() / 2.0));
        return image;
    }
};
} // namespace

TEST(PetVisual, DebugKeysToggleSelectAndMoveTheEyes) {
    Fixture f;
    f.view.setInputs({145, 805}, {100, 50}, {}, 0); // pointer on the tracking centre
    f.view.handleKeyDown(Qt::Key_Left);             // arrows do nothing outside debug mode
    EXPECT_EQ(f.view.leftEye(), QPointF(-4.5, 4.0));
    f.view.handleKeyDown(Qt::Key_Tab); // Tab works in either mode
    EXPECT_EQ(f.view.selectedEye(), QStringLiteral("right"));
    f.view.handleKeyDown(Qt::Key_Tab);

    f.view.handleKeyDown(Qt::Key_D);
    f.view.handleKeyDown(Qt::Key_Tab);
    f.view.handleKeyDown(Qt::Key_Right);
    f.view.handleKeyDown(Qt::Key_Right);
    f.view.handleKeyDown(Qt::Key_Up);
    f.view.handleKeyDown(Qt::Key_Down);
    EXPECT_TRUE(f.view.debugMode());
    EXPECT_EQ(f.view.selectedEye(), QStringLiteral("right"));
    EXPECT_EQ(f.view.rightEye(), QPointF(5.5, 4.0));
    const QStringList rows = f.view.debugPanelRows();
    EXPECT_EQ(rows.at(4), QStringLiteral("左眼: x:-4.5, y:4.0"));
    EXPECT_EQ(rows.at(5), QStringLiteral("右眼: x:5.5, y:4.0"));
    EXPECT_EQ(rows.at(6), QStringLiteral("eyeOffset: x:0.0, y:0.0"));
}

TEST(PetVisual, FollowsTheSkinChoiceAndIsShapedToItsArtwork) {
    Fixture f;
    f.view.show();
    EXPECT_EQ(f.view.currentSkinImage(), QStringLiteral("pet_skin_6"));
    const QRegion before = f.view.opaqueRegion();
    QSignalSpy changed(&f.view, &PetVisualView::skinImageChanged);
    f.skins.selectSkin(QStringLiteral("skin_3"));
    EXPECT_EQ(f.view.currentSkinImage(), QStringLiteral("pet_skin_3"));
    EXPECT_EQ(changed.count(), 1);
    f.skins.selectSkin(QStringLiteral("no_such_skin"));
    EXPECT_EQ(f.view.currentSkinImage(), QStringLiteral("pet_skin_3"));

    // The shape a window without a compositor gets: the pet's body, pupils included,
    // never the transparent corners nor the faint shadow below it.
    for (const QRegion& shape : {before, f.view.opaqueRegion()}) {
        EXPECT_TRUE(shape.contains(QPoint(40, 40)));
        EXPECT_TRUE(shape.contains(QPoint(40 - 4, 40 + 4))); // a pupil
        for (const QPoint corner : {QPoint(0, 0), QPoint(79, 0), QPoint(0, 79), QPoint(79, 79)})
            EXPECT_FALSE(shape.contains(corner));
        EXPECT_FALSE(shape.contains(QPoint(40, 62))); // below the 40-point pet: shadow only
        EXPECT_GT(shape.boundingRect().width(), 30);
        EXPECT_LE(shape.boundingRect().width(), 41);
    }
}

TEST(PetVisual, AtAnotherSizeEverythingIsDrawnThatMuchLarger) {
    for (const double scale : {0.5, 1.5, 3.0}) {
        SCOPED_TRACE(scale);
        Fixture f;
        const int side = qRound(80 * scale);
        f.view.resize(side, side);
        f.view.show();
        QSignalSpy changed(&f.view, &PetVisualView::skinImageChanged);
        f.skins.setPetScale(scale);
        EXPECT_DOUBLE_EQ(f.view.scale(), scale);
        EXPECT_EQ(changed.count(), 1);
        // The shape (and so the window's hit area without a compositor) grows with it.
        const QRect body = f.view.opaqueRegion().boundingRect();
        EXPECT_NEAR(body.width(), 40 * scale, std::max(3.0, 3 * scale));
        // (A top-level window is never narrower than the platform allows.)
        if (scale >= 1) {
            EXPECT_NEAR(body.center().x(), f.view.width() / 2.0, 2);
        }
        // A pupil where it belongs at that size.
        f.view.setInputs({2000, 805}, {100, 50}, {}, 0);
        const QImage image = f.render(2, QSize(side, side));
        const QPointF pupil(side / 2.0 + (-4.5 + 1.5) * scale, side / 2.0 + 4 * scale);
        int darkest = 255;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                darkest = std::min(
                    darkest,
                    image.pixelColor(qRound(pupil.x() * 2) + dx, qRound(pupil.y() * 2) + dy)
                        .lightness());
        EXPECT_LT(darkest, 40);
    }
}

TEST(PetVisual, ASkinOfTheUsersOwnIsDrawnWithPupilsOnlyWhereItMarksItsEyes) {
    TestPlatform tp;
    const QString folder = tp.root() + QStringLiteral("/Skins");
    const QByteArray body =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100"><circle cx="50" cy="50" r="45" fill="#ff0000"/>)";
    writeFile(folder + QStringLiteral("/plain.svg"), body + "</svg>");
    writeFile(folder + QStringLiteral("/eyed.svg"),
              body + R"(<circle id="eye-left" cx="30" cy="40" r="5" fill="white"/>)" +
                  R"(<circle id="eye-right" cx="70" cy="40" r="5" fill="white"/></svg>)");
    SkinManager skins(*tp.defaults, nullptr, folder);
    PetVisualView view(skins);
    view.setScreenHeightProvider([] { return std::optional<double>(900); });
    view.resize(80, 80);
    view.show();
    view.setInputs({145, 805}, {100, 50}, {}, 0); // pointer on the tracking centre: no shift
    const auto render = [&] {
        QImage image(QSize(80, 80) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        QPainter p(&image);
        view.paintPet(p, QPointF(40, 40));
        return image;
    };
    const auto at = [](const QImage& image, QPointF point) {
        return image.pixelColor((point * 2).toPoint());
    };

    skins.selectSkin(QStringLiteral("user:plain"));
    QImage image = render();
    EXPECT_EQ(at(image, {40, 50}).name(), QStringLiteral("#ff0000"));       // the file's red
    EXPECT_EQ(at(image, {40 - 4.5, 44}).name(), QStringLiteral("#ff0000")); // no pupil

    skins.selectSkin(QStringLiteral("user:eyed"));
    image = render();
    // Pupils at the marked eyes, (30, 40) and (70, 40) of 100 fitted into 40: (-8, -4), (8, -4).
    EXPECT_LT(at(image, {40 - 8, 40 - 4}).lightness(), 40);
    EXPECT_LT(at(image, {40 + 8, 40 - 4}).lightness(), 40);
    EXPECT_EQ(at(image, {40 - 4.5, 44}).name(), QStringLiteral("#ff0000"));
}

TEST(PetVisual, PupilsAreDrawnAtTheirBaseShiftedTowardsThePointer) {
    for (qreal dpr : {1.0, 2.0}) {
        Fixture f;
        f.view.show();
        // Pointer far to the right of the pet: pupils shift +1.5 in x.
        f.view.setInputs({2000, 805}, {100, 50}, {}, 0);
        const QImage image = f.render(dpr);
        image.save(artifactsDir() + QStringLiteral("/pet_visual_%1x.png").arg(dpr));
        auto at = [&](double x, double y) {
            return image.pixelColor(QPoint(qRound(x * dpr), qRound(y * dpr)));
        };
        // Pupil centres: (40 - 4.5 + 1.5, 44) and (40 + 4.5 + 1.5, 44).
        EXPECT_LT(at(37, 44).lightness(), 40) << dpr;
        EXPECT_LT(at(46, 44).lightness(), 40) << dpr;
        // 2.5 points left of the left pupil's centre is the eye white, not pupil.
        EXPECT_GT(at(34.5 - 0.5, 44).lightness(), 150) << dpr;
        // The corner of the window is untouched background.
        EXPECT_EQ(at(1, 1), QColor(Qt::white)) << dpr;
    }
}

TEST(PetVisual, DebugModeDrawsTheRingAndPanel) {
    Fixture f;
    f.view.show();
    f.view.handleKeyDown(Qt::Key_D);
    const QImage image = f.render(1, {240, 240}); // big enough for the panel below the pet
    image.save(artifactsDir() + QStringLiteral("/pet_visual_debug.png"));
    // The red ring around the left pupil (radius 4 around (115.5, 124)): the pixel whose
    // centre is (111.5, 123.5) lies on it.
    const QColor ring = image.pixelColor(QPoint(111, 123));
    EXPECT_GT(ring.red(), 180);
    EXPECT_LT(ring.green(), 120);
    // The dark panel around the point 80 below the centre: mostly dark, with light text.
    int dark = 0, all = 0;
    for (int y = 185; y < 215; ++y)
        for (int x = 100; x < 140; ++x, ++all)
            dark += image.pixelColor(QPoint(x, y)).lightness() < 90;
    EXPECT_GT(dark, all / 2);
}

namespace {
QStringList keptImages(const QString& folder) {
    QStringList paths;
    for (const QFileInfo& entry : QDir(folder).entryInfoList({QStringLiteral("*.skin")}))
        paths.append(entry.filePath());
    return paths;
}

QImage renderWith(SkinManager& skins, SkinImageCache cache, qreal dpr) {
    PetVisualView view(skins, std::move(cache));
    view.setScreenHeightProvider([] { return std::optional<double>(900); });
    view.resize(80, 80);
    view.show();
    view.setInputs({145, 805}, {100, 50}, {}, 0);
    QImage image(QSize(80, 80) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter p(&image);
    view.paintPet(p, QPointF(40, 40));
    return image;
}
} // namespace

TEST(SkinImages, ALaterStartDrawsTheKeptImageAndRendersAfreshWhatIsNotExactlyIt) {
    TestPlatform tp;
    SkinManager skins(*tp.defaults);
    const QString folder = tp.root() + QStringLiteral("/cache/skins");
    const SkinImageCache cache(folder);
    for (const qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        for (const QString& path : keptImages(folder))
            QFile::remove(path);
        const QImage rendered = renderWith(skins, {}, dpr);
        EXPECT_EQ(renderWith(skins, cache, dpr), rendered); // the first start keeps it
        const QStringList kept = keptImages(folder);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(renderWith(skins, cache, dpr), rendered); // a later one draws it

        // The later start draws what was kept rather than rendering: kept pixels that are
        // all red come out red.
        QByteArray entry = readFile(kept[0]);
        QByteArray red = entry;
        for (qsizetype i = 16; i + 3 < red.size(); i += 4)
            red.replace(i, 4, QByteArray::fromHex("0000ffff")); // 0xffff0000, little-endian
        writeFile(kept[0], red);
        EXPECT_EQ(renderWith(skins, cache, dpr).pixelColor(QPoint(40, 30) * dpr).name(),
                  QStringLiteral("#ff0000"));

        struct Case {
            const char* name;
            QByteArray bytes;
        };
        QByteArray otherSize = entry;
        otherSize[8] = char(otherSize[8] + 1);
        QByteArray otherMagic = entry;
        otherMagic[0] = 'X';
        const Case unusable[] = {
            {"empty", {}},
            {"one byte short", entry.chopped(1)},
            {"one byte more", entry + 'x'},
            {"another width in its header", otherSize},
            {"not an entry", otherMagic},
        };
        for (const Case& c : unusable) {
            SCOPED_TRACE(c.name);
            writeFile(kept[0], c.bytes);
            EXPECT_EQ(renderWith(skins, cache, dpr), rendered);
            EXPECT_EQ(readFile(kept[0]), entry); // and kept again, right this time
        }
        // A FIFO in its place is a miss at once, not a wait for a writer.
        QFile::remove(kept[0]);
        ASSERT_EQ(::mkfifo(QFile::encodeName(kept[0]).constData(), 0600), 0);
        EXPECT_EQ(renderWith(skins, cache, dpr), rendered);
        EXPECT_EQ(readFile(kept[0]), entry);

        // Another skin is another entry.
        skins.selectSkin(QStringLiteral("skin_3"));
        EXPECT_NE(renderWith(skins, cache, dpr), rendered);
        EXPECT_EQ(keptImages(folder).size(), 2);
        skins.selectSkin(QStringLiteral("skin_6"));
    }
}

TEST(SkinImages, OnlyTheMostRecentEntriesAreKept) {
    TestPlatform tp;
    const QString folder = tp.root() + QStringLiteral("/skins");
    const SkinImageCache cache(folder);
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    const QDateTime past = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < SkinImageCache::kEntriesKept; ++i) {
        const QByteArray key = SkinImageCache::key("artwork", QByteArray::number(i));
        cache.store(key, image);
        QFile entry(folder + u'/' + QString::fromLatin1(key) + QStringLiteral(".skin"));
        ASSERT_TRUE(entry.open(QIODevice::ReadWrite));
        entry.setFileTime(past.addSecs(i), QFileDevice::FileModificationTime);
    }
    cache.store(SkinImageCache::key("artwork", "new"), image);
    EXPECT_EQ(keptImages(folder).size(), SkinImageCache::kEntriesKept);
    EXPECT_TRUE(cache.find(SkinImageCache::key("artwork", "0"), {4, 4}, 1).isNull());
    EXPECT_FALSE(cache.find(SkinImageCache::key("artwork", "1"), {4, 4}, 1).isNull());
    EXPECT_EQ(cache.find(SkinImageCache::key("artwork", "new"), {4, 4}, 2).pixelColor(0, 0),
              QColor(Qt::blue));

    // Entries from a clock that was ahead never push out the one just written.
    for (const QString& path : keptImages(folder)) {
        QFile entry(path);
        ASSERT_TRUE(entry.open(QIODevice::ReadWrite));
        entry.setFileTime(QDateTime::currentDateTime().addDays(1),
                          QFileDevice::FileModificationTime);
    }
    cache.store(SkinImageCache::key("artwork", "newer"), image);
    EXPECT_EQ(keptImages(folder).size(), SkinImageCache::kEntriesKept);
    EXPECT_FALSE(cache.find(SkinImageCache::key("artwork", "newer"), {4, 4}, 1).isNull());
    EXPECT_TRUE(SkinImageCache().find(SkinImageCache::key("artwork", "new"), {4, 4}, 1).isNull());
}
