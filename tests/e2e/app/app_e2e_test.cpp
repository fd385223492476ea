// The whole program on an Xvfb display of its own, used as a person would: rest the
// pointer on the pet, read the popover, open the profile center from it, switch to the
// skins tab, choose skin 3 and see the pet change, then quit from the popover and find
// every key press in the history file. Screenshots of each step are kept.
#include "data/ActivityRecords.h"
#include "support/TestPlatform.h"
#include "support/XvfbDisplay.h"

#include <QFile>
#include <QImage>
#include <QSettings>

#include <gtest/gtest.h>

#include <optional>

using namespace kelpling;
using namespace kelpling::test;

namespace {

constexpr int kWait = 20000; // ms; generous for a loaded machine, never a measured time
constexpr QSize kScreen(1280, 1024);
// Without panels the usable area is the whole screen: the pet's window sits 20 inside the
// top-right corner, and the profile center opens centred at 805 x 631.
const QRect kPet(kScreen.width() - 100, 20, 80, 80);
const QRect kProfile((kScreen.width() - 805) / 2, (kScreen.height() - 631) / 2, 805, 631);

class AppEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (findProgram(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        m_display = std::make_unique<XvfbDisplay>(kScreen);
        if (!m_display->isRunning())
            GTEST_SKIP() << qPrintable(m_display->error());
    }

    void xdotool(const QStringList& arguments) {
        ASSERT_EQ(m_display->run(QStringLiteral("xdotool"), arguments), 0)
            << qPrintable(arguments.join(' '));
    }
    void moveTo(QPoint p) {
        xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    }
    void clickAt(QPoint p) {
        moveTo(p);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    QImage screenshot(const QString& name = {}) {
        const QString file = artifactsDir() + QStringLiteral("/app_e2e_") +
                             (name.isEmpty() ? QStringLiteral("last") : name) +
                             QStringLiteral(".png");
        if (m_display->run(QStringLiteral(X11SHOT_BINARY), {file}) != 0)
            return {};
        return QImage(file);
    }

    bool waitForScreen(const std::function<bool(const QImage&)>& ready, const QString& name) {
        QImage last;
        const bool ok = waitUntil(
            [&] {
                last = screenshot();
                return !last.isNull() && ready(last);
            },
            kWait);
        last.save(artifactsDir() + QStringLiteral("/app_e2e_") + name + QStringLiteral(".png"));
        return ok;
    }

    std::unique_ptr<XvfbDisplay> m_display;
};

// Mean colour of a rectangle.
QColor meanColor(const QImage& image, const QRect& r) {
    qint64 red = 0, green = 0, blue = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++n) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p), green += qGreen(p), blue += qBlue(p);
        }
    return n ? QColor(int(red / n), int(green / n), int(blue / n)) : QColor();
}

// The popover: the light area left of the pet (it flips there at the screen's edge). Its
// width is found above the profile center's top edge, its bottom along its right edge, which
// lies beyond the profile center.
std::optional<QRect> findPopover(const QImage& image) {
    auto light = [&](int x, int y) {
        return QColor(image.pixel(x, y)).lightness() > 200;
    };
    QRect box;
    for (int y = 0; y < kProfile.top() - 10; ++y)
        for (int x = kPet.left() - 300; x < kPet.left(); ++x)
            if (light(x, y))
                box |= QRect(x, y, 1, 1);
    if (box.width() < 150 || box.height() < 150 || box.top() > 40 ||
        box.right() <= kProfile.right())
        return std::nullopt;
    int bottom = box.bottom();
    while (bottom + 1 < image.height() && light(box.right() - 12, bottom + 1))
        ++bottom;
    box.setBottom(bottom);
    return box;
}

// The centre of the pixels close to `color` inside `area`.
std::optional<QPoint> findColor(const QImage& image, const QRect& area, QColor color) {
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                std::abs(c.blue() - color.blue()) < 40)
                sx += x, sy += y, ++n;
        }
    if (n < 4)
        return std::nullopt;
    return QPoint(int(sx / n), int(sy / n));
}

qint64 historyKeystrokes(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const auto history = decodeHistory(f.readAll());
    qint64 total = 0;
    for (const DailyActivityData& d : history.value_or(QList<DailyActivityData>{}))
        total += d.keystrokes;
    return history ? total : -1;
}

} // namespace

TEST_F(AppEndToEnd, PopoverProfileCenterSkinChoiceAndQuit) {
    moveTo({200, 900});
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);

    // The pet appears in the top-right corner wearing the default ocean-blue skin.
    ASSERT_TRUE(waitForScreen(
        [](const QImage& s) {
            const QColor c = meanColor(s, kPet.adjusted(25, 25, -25, -25));
            return c.blue() > c.red() + 40;
        },
        QStringLiteral("1_pet")))
        << program.output().constData();

    // Keys typed anywhere count; then the pointer rests on the pet and the popover opens.
    xdotool({QStringLiteral("type"), QStringLiteral("hello")});
    moveTo(kPet.center());
    std::optional<QRect> popover;
    ASSERT_TRUE(
        waitForScreen([&](const QImage& s) { return (popover = findPopover(s)).has_value(); },
                      QStringLiteral("2_popover")));
    EXPECT_LE(popover->right(), kPet.left()); // beside the pet, on screen

    // The profile center button: the dark icon below the orange scroll icon, left column.
    QImage shot = screenshot(QStringLiteral("2_popover_found"));
    const auto orange = findColor(shot, *popover, QColor(0xFF, 0x95, 0x00));
    ASSERT_TRUE(orange) << "no scroll-laps icon in the popover";
    std::optional<QPoint> profileButton;
    for (int y = orange->y() + 12; y < popover->bottom() && !profileButton; ++y)
        for (int x = orange->x() - 6; x <= orange->x() + 6; ++x)
            if (QColor(shot.pixel(x, y)).lightness() < 90) {
                profileButton = QPoint(orange->x() + 30, y + 6);
                break;
            }
    ASSERT_TRUE(profileButton) << "no profile-center button";
    clickAt(*profileButton);

    // The profile center opens, centred, on the data center; switch to the skins tab.
    ASSERT_TRUE(waitForScreen(
        [](const QImage& s) {
            return meanColor(s, kProfile.adjusted(300, 20, -300, -500)).lightness() > 200;
        },
        QStringLiteral("3_profile_center")));
    const QPoint skinsTab = kProfile.topLeft() + QPoint(24 + 4 + 102 + 4 + 51, 16 + 4 + 18);
    clickAt(skinsTab);
    // The third card: the grid is 709 wide (inset 24 in a tab inset 24): 4 columns of 162.25.
    const double column = (805 - 48 - 48 - 3 * 20) / 4.0;
    const QPoint thirdCard =
        kProfile.topLeft() +
        QPoint(qRound(24 + 24 + 2 * (column + 20) + column / 2), 72 + 24 + 24 + 58);
    ASSERT_TRUE(waitForScreen(
        [&](const QImage& s) {
            const QColor c = meanColor(s, QRect(thirdCard - QPoint(20, 20), QSize(40, 40)));
            return c.red() > c.blue() + 20; // the cherry-pink card
        },
        QStringLiteral("4_skins_tab")));
    clickAt(thirdCard);

    // The pet changes at once.
    ASSERT_TRUE(waitForScreen(
        [](const QImage& s) {
            const QColor c = meanColor(s, kPet.adjusted(25, 25, -25, -25));
            return c.red() > c.blue() + 20;
        },
        QStringLiteral("5_pet_in_skin_3")));

    // Quit from the popover right after typing: the flush on quit writes every key press.
    xdotool({QStringLiteral("type"), QStringLiteral("world")});
    moveTo(kPet.center());
    ASSERT_TRUE(
        waitForScreen([&](const QImage& s) { return (popover = findPopover(s)).has_value(); },
                      QStringLiteral("6_popover_again")));
    shot = screenshot();
    const auto quit = findColor(shot, *popover, QColor(0xEB, 0x4D, 0x47));
    ASSERT_TRUE(quit) << "no quit button";
    clickAt(*quit);
    EXPECT_TRUE(program.waitForExit(kWait)) << program.output().constData();

    EXPECT_EQ(
        historyKeystrokes(program.dataHome() + QStringLiteral("/Kelpling/activity_history.json")),
        10);
    QSettings settings(program.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("currentSkinId")).toString(), QStringLiteral("skin_3"));
}
