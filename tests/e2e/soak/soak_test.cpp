// The memory soak: the whole program on an Xvfb display of its own, used without pause for
// ten minutes (KELPLING_SOAK_SECONDS sets another length): key presses, pointer moves and
// wheel turns from xdotool, and every 20 s a round through the interface (rest on the pet
// for the popover, open the profile center from it, switch to the skins tab and back,
// close the window, leave the pet so the popover closes). The program's resident memory
// (VmRSS) is read after a tenth of the run (one minute of ten) and at the end; both
// figures and their difference are printed, never asserted: the machine is shared. The
// run fails only when the program cannot be driven or does not survive it.
#include "data/ActivityRecords.h"
#include "support/TestPlatform.h"
#include "support/XvfbDisplay.h"
#include "X11Session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {

constexpr int kWait = 20000; // ms; generous for a loaded machine, never a measured time
constexpr qint64 kDefaultSeconds = 600;
constexpr qint64 kRoundEveryMs = 20000;
constexpr QSize kScreen(1280, 1024);
// Without panels the pet's window sits 20 inside the top-right corner, and the profile
// center opens centred at 805 x 631 (see the application's end-to-end test).
const QRect kPet(kScreen.width() - 100, 20, 80, 80);
constexpr QSize kProfileSize(805, 631);
const QRect kProfile((kScreen.width() - 805) / 2, (kScreen.height() - 631) / 2, 805, 631);
const QPoint kDataTab = kProfile.topLeft() + QPoint(24 + 4 + 51, 16 + 4 + 18);
const QPoint kSkinsTab = kProfile.topLeft() + QPoint(24 + 4 + 102 + 4 + 51, 16 + 4 + 18);
const QPoint kRest(400, 500);

qint64 residentKB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The popover: the light area left of the pet.
std::optional<QRect> findPopover(const QImage& image) {
    QRect box;
    for (int y = 0; y < 400; ++y)
        for (int x = kPet.left() - 300; x < kPet.left(); ++x)
            if (QColor(image.pixel(x, y)).lightness() > 200)
                box |= QRect(x, y, 1, 1);
    if (box.width() < 150 || box.height() < 150)
        return std::nullopt;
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

// The profile-center button of the popover: the dark icon below the orange scroll icon.
std::optional<QPoint> findProfileButton(const QImage& shot, const QRect& popover) {
    const auto orange = findColor(shot, popover, QColor(0xFF, 0x95, 0x00));
    if (!orange)
        return std::nullopt;
    for (int y = orange->y() + 12; y < popover.bottom(); ++y)
        for (int x = orange->x() - 6; x <= orange->x() + 6; ++x)
            if (QColor(shot.pixel(x, y)).lightness() < 90)
                return QPoint(orange->x() + 30, y + 6);
    return std::nullopt;
}

class MemorySoak : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (findProgram(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        m_display = std::make_unique<XvfbDisplay>(kScreen);
        if (!m_display->isRunning())
            GTEST_SKIP() << qPrintable(m_display->error());
        m_x11 = std::make_unique<X11Session>(m_display->name());
        ASSERT_TRUE(m_x11->isOpen());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display->name());
        m_input.setProcessEnvironment(env);
        m_input.setStandardOutputFile(QProcess::nullDevice());
        m_input.setStandardErrorFile(QProcess::nullDevice());
    }
    void TearDown() override {
        if (m_input.state() != QProcess::NotRunning)
            m_input.waitForFinished(30000);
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

    // Starts the next run of pointer moves, wheel clicks and keys once the last one has
    // ended. xdotool's "type" takes every argument after it as text, so it comes last.
    void pumpInput() {
        if (m_input.state() != QProcess::NotRunning)
            return;
        m_input.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove_relative"),
                                                  QStringLiteral("--"),
                                                  QStringLiteral("40"),
                                                  QStringLiteral("25"),
                                                  QStringLiteral("click"),
                                                  QStringLiteral("--repeat"),
                                                  QStringLiteral("10"),
                                                  QStringLiteral("--delay"),
                                                  QStringLiteral("5"),
                                                  QStringLiteral("4"),
                                                  QStringLiteral("mousemove_relative"),
                                                  QStringLiteral("--"),
                                                  QStringLiteral("-40"),
                                                  QStringLiteral("-25"),
                                                  QStringLiteral("click"),
                                                  QStringLiteral("--repeat"),
                                                  QStringLiteral("10"),
                                                  QStringLiteral("--delay"),
                                                  QStringLiteral("5"),
                                                  QStringLiteral("5"),
                                                  QStringLiteral("type"),
                                                  QStringLiteral("--delay"),
                                                  QStringLiteral("15"),
                                                  QStringLiteral("kelplingsoak")});
        m_input.waitForStarted(10000);
    }
    void finishInput() {
        if (m_input.state() != QProcess::NotRunning)
            m_input.waitForFinished(30000);
    }

    std::optional<QRect> waitForPopover() {
        std::optional<QRect> popover;
        waitUntil([&] { return (popover = findPopover(m_x11->screenshot())).has_value(); }, kWait);
        return popover;
    }

    // One round through the interface; false when a step did not show up.
    bool interfaceRound(QPoint profileButton) {
        moveTo(kPet.center());
        if (!waitForPopover())
            return false;
        clickAt(profileButton);
        if (!waitUntil([&] { return m_x11->viewableWindows(kProfileSize) == 1; }, kWait))
            return false;
        clickAt(kSkinsTab);
        waitUntil([] { return false; }, 300);
        if (m_rounds == 0) // how the round looks, for whoever reads the artifacts
            m_x11->screenshot().save(artifactsDir() + QStringLiteral("/soak_skins_tab.png"));
        clickAt(kDataTab);
        waitUntil([] { return false; }, 300);
        if (m_rounds == 0)
            m_x11->screenshot().save(artifactsDir() + QStringLiteral("/soak_data_center.png"));
        ++m_rounds;
        m_x11->closeWindows(kProfileSize);
        if (!waitUntil([&] { return m_x11->viewableWindows(kProfileSize) == 0; }, kWait))
            return false;
        moveTo(kRest); // the popover closes once the pointer has left the pet
        return true;
    }

    std::unique_ptr<XvfbDisplay> m_display;
    std::unique_ptr<X11Session> m_x11;
    QProcess m_input;
    int m_rounds = 0;
};

} // namespace

TEST_F(MemorySoak, ResidentMemoryOverALongRunOfInput) {
    const qint64 seconds = qEnvironmentVariableIsSet("KELPLING_SOAK_SECONDS")
                               ? qEnvironmentVariableIntValue("KELPLING_SOAK_SECONDS")
                               : kDefaultSeconds;
    ASSERT_GE(seconds, 10) << "KELPLING_SOAK_SECONDS is below 10";
    const qint64 firstSampleMs = seconds * 100; // a tenth of the run

    moveTo(kRest);
    ProgramUnderTest program(QStringLiteral(KELPLING_BINARY), *m_display);
    QString error;
    ASSERT_TRUE(program.start(&error)) << qPrintable(error);
    QElapsedTimer clock;
    clock.start();
    const QString hourlyFile =
        program.dataHome() + QStringLiteral("/Kelpling/hourly_activity.json");
    const auto today = [&] {
        QFile f(hourlyFile);
        HourlyActivityMetrics sum;
        if (!f.open(QIODevice::ReadOnly))
            return sum;
        for (const HourlyActivityMetrics& m :
             decodeHourly(f.readAll()).value_or(HourlyActivityData{}).hourlyMetrics) {
            sum.keystrokes += m.keystrokes;
            sum.mouseDistance += m.mouseDistance;
            sum.scrollLaps += m.scrollLaps;
        }
        return sum;
    };
    ASSERT_TRUE(waitUntil([&] { return today().mouseDistance > 0; }, kWait))
        << program.output().constData();

    // Where the popover's profile-center button is (the popover always opens in one place).
    moveTo(kPet.center());
    const auto popover = waitForPopover();
    ASSERT_TRUE(popover) << "no popover on the pet";
    const auto profileButton = findProfileButton(m_x11->screenshot(), *popover);
    ASSERT_TRUE(profileButton) << "no profile-center button in the popover";
    moveTo(kRest);

    std::printf("soak: %lld s of input; resident memory read after %lld s and at the end\n",
                static_cast<long long>(seconds), static_cast<long long>(firstSampleMs / 1000));
    std::fflush(stdout);
    qint64 firstKB = -1;
    // Started in the background by a script that has failed meanwhile: stop, and clean up.
    const pid_t parent = ::getppid();
    qint64 nextRoundMs = kRoundEveryMs, nextMinuteMs = 60000;
    while (clock.elapsed() < seconds * 1000) {
        ASSERT_TRUE(program.isRunning()) << program.output().right(4000).constData();
        ASSERT_EQ(::getppid(), parent) << "the process that started the soak has ended";
        pumpInput();
        waitUntil([] { return false; }, 50);
        if (firstKB < 0 && clock.elapsed() >= firstSampleMs) {
            firstKB = residentKB(program.pid());
            std::printf("soak: VmRSS after %lld s: %lld kB\n",
                        static_cast<long long>(clock.elapsed() / 1000),
                        static_cast<long long>(firstKB));
            std::fflush(stdout);
        }
        if (clock.elapsed() >= nextMinuteMs) {
            std::printf("soak: minute %lld, VmRSS %lld kB, %d interface rounds\n",
                        static_cast<long long>(nextMinuteMs / 60000),
                        static_cast<long long>(residentKB(program.pid())), m_rounds);
            std::fflush(stdout);
            nextMinuteMs += 60000;
        }
        if (clock.elapsed() >= nextRoundMs) {
            finishInput();
            ASSERT_TRUE(interfaceRound(*profileButton))
                << "interface round " << m_rounds + 1 << " did not complete";
            nextRoundMs = clock.elapsed() + kRoundEveryMs;
        }
    }
    finishInput();
    const qint64 lastKB = residentKB(program.pid());
    const qint64 ranMs = clock.elapsed();
    const HourlyActivityMetrics counted = today();
    ASSERT_TRUE(program.isRunning()) << program.output().right(4000).constData();
    EXPECT_TRUE(program.stop()) << program.output().right(4000).constData();
    EXPECT_GT(counted.keystrokes, 0);

    std::printf("soak: VmRSS after %lld s: %lld kB; after %lld s: %lld kB; difference %+lld kB "
                "(%d interface rounds; %lld keys, %.0f points, %lld laps counted)\n",
                static_cast<long long>(firstSampleMs / 1000), static_cast<long long>(firstKB),
                static_cast<long long>(ranMs / 1000), static_cast<long long>(lastKB),
                static_cast<long long>(lastKB - firstKB), m_rounds,
                static_cast<long long>(counted.keystrokes), counted.mouseDistance,
                static_cast<long long>(counted.scrollLaps));
    std::fflush(stdout);
}
