// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pet naps: the whole pet (view model, window content, drawing) on a real store with fake
// input and manual time, drawn before, during and after a nap.
#include "data/UnifiedDataManager.h"
#include "input/GlobalEventMonitor.h"
#include "pet/FloatingPetView.h"
#include "pet/PetViewModel.h"
#include "pet/PetVisualView.h"
#include "pet/SkinManager.h"
#include "platform/WindowSystem.h"
#include "support/InputFakes.h"
#include "support/TestPlatform.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;
using namespace std::chrono_literals;

namespace {
struct NappingPet {
    TestPlatform tp;
    LogCapture quiet;
    UnifiedDataManager store{tp.platform()};
    FakeInput input;
    GlobalEventMonitor monitor{input.platform(), tp.time, store};
    SkinManager skins{*tp.defaults};
    WindowSystem windows;
    FloatingPetView pet{new PetViewModel(monitor, store, tp.time, tp.time),
                        new PetVisualView(skins), windows};

    NappingPet() {
        pet.visual().setScreenHeightProvider([] { return std::optional<double>(900); });
        pet.show();
    }
    QImage render() {
        QImage image(QSize(80, 80) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        QPainter p(&image);
        pet.visual().paintPet(p, QPointF(40, 40));
        return image;
    }
};

// Pixels that differ between two pictures inside `area` (in points, at a ratio of 2).
int differing(const QImage& a, const QImage& b, QRect area) {
    int count = 0;
    const QRect pixels(area.topLeft() * 2, area.size() * 2);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}
} // namespace

TEST(PetNaps, AfterTenMinutesWithoutInputTheEyesCloseAndAZFloatsTheFirstInputWakesIt) {
    NappingPet f;
    f.skins.setNaps(true); // as the settings tab switches it
    f.store.recordKeystroke();
    const QImage awake = f.render();
    awake.save(artifactsDir() + QStringLiteral("/pet_nap_awake.png"));

    f.tp.time.advance(PetViewModel::kNapAfter);
    ASSERT_TRUE(f.pet.visual().asleep());
    const QImage asleep = f.render();
    asleep.save(artifactsDir() + QStringLiteral("/pet_nap_asleep.png"));

    f.store.recordMouseClick();
    ASSERT_FALSE(f.pet.visual().asleep());
    const QImage woken = f.render();
    woken.save(artifactsDir() + QStringLiteral("/pet_nap_woken.png"));

    // Woken, the pet is drawn exactly as before its nap.
    EXPECT_EQ(woken, awake);
    // Asleep: the pupils are gone (their centres, at (35.5, 44) and (44.5, 44), are the eye
    // white), a closed eye's curve lies below each, and the "z" is drawn at the top right.
    const auto lightness = [](const QImage& image, QPointF at) {
        return image.pixelColor((at * 2).toPoint()).lightness();
    };
    for (const QPointF pupil : {QPointF(35.5, 44), QPointF(44.5, 44)}) {
        EXPECT_LT(lightness(awake, pupil), 40);
        EXPECT_GT(lightness(asleep, pupil), 150);
    }
    EXPECT_GT(differing(awake, asleep, QRect(32, 44, 16, 4)), 10); // the closed eyes
    EXPECT_GT(differing(awake, asleep, QRect(54, 8, 10, 12)), 20); // the "z"
    // Nothing else changed: the pet itself and the corners.
    EXPECT_EQ(differing(awake, asleep, QRect(0, 50, 80, 30)), 0);
    EXPECT_EQ(differing(awake, asleep, QRect(0, 0, 30, 40)), 0);
}

TEST(PetNaps, SwitchedOffThePetWakesAndNapsNoMore) {
    NappingPet f;
    f.tp.time.advance(1h);
    EXPECT_FALSE(f.pet.visual().asleep()); // naps are off by default
    f.skins.setNaps(true);
    f.tp.time.advance(PetViewModel::kNapAfter);
    ASSERT_TRUE(f.pet.visual().asleep());
    f.skins.setNaps(false);
    EXPECT_FALSE(f.pet.visual().asleep());
    f.tp.time.advance(1h);
    EXPECT_FALSE(f.pet.visual().asleep());
    EXPECT_FALSE(f.skins.naps());
    EXPECT_EQ(f.tp.defaults->value(SkinManager::petNapsKey).toBool(), false); // kept
}

TEST(PetVisual, TiredWhileARestIsDueTheEyesAreHalfClosedAndAsleepTheyAreShut) {
    TestPlatform tp;
    SkinManager skins(*tp.defaults);
    PetVisualView view(skins);
    view.setScreenHeightProvider([] { return std::optional<double>(900); });
    view.resize(80, 80);
    view.show();
    view.setInputs({145, 805}, {100, 50}, {}, 0); // the pointer on the tracking centre: no shift
    const auto render = [&] {
        QImage image(QSize(80, 80) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        QPainter p(&image);
        view.paintPet(p, QPointF(40, 40));
        return image;
    };
    // Above each pupil's centre (35.5, 44) and (44.5, 44) within the pupil, the centre, and
    // below it (where a closed eye's curve runs).
    const auto dark = [](const QImage& image, QPointF at) {
        return image.pixelColor((at * 2).toPoint()).lightness() < 60;
    };
    const struct {
        const char* look;
        bool tired, asleep;
        bool upperDark, centreDark, lowerDark;
    } looks[] = {
        {"awake", false, false, true, true, true},
        {"tired", true, false, false, true, true},
        {"asleep", false, true, false, false, true},
        {"asleep while tired", true, true, false, false, true},
    };
    for (const auto& l : looks) {
        SCOPED_TRACE(l.look);
        view.setTired(l.tired);
        view.setAsleep(l.asleep);
        const QImage image = render();
        image.save(artifactsDir() + QStringLiteral("/pet_look_%1.png")
                                        .arg(QString::fromLatin1(l.look).replace(u' ', u'_')));
        for (const double x : {35.5, 44.5}) {
            EXPECT_EQ(dark(image, {x, 42.5}), l.upperDark) << x;
            EXPECT_EQ(dark(image, {x, 44}), l.centreDark) << x;
            EXPECT_EQ(dark(image, {x, 45.5}), l.lowerDark) << x;
        }
    }
}
