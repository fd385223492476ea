// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on an Xvfb display of its own, under a steady stream of typing and
// pointer motion from xdotool, ended in the middle of it:
// - killed with SIGKILL at twenty random moments (the seed is printed), restarted each time
//   with the same folders. After every kill both activity files must decode, the history
//   must hold at least what the last completed save tick wrote (so at most the counts of
//   the seconds since that tick are missing from it), and the hourly file, written on every
//   counted event, must hold at least what it held just before the kill;
// - stopped with SIGTERM, SIGINT and SIGHUP, which must lose nothing at all.
#include "data/ActivityRecords.h"
#include "support/desktop/ScreenDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <utility>

using namespace kelpling;
using namespace kelpling::test;

namespace {

constexpr int kWait = 20000; // ms; generous for a loaded machine, never a measured time
constexpr int kKills = 20;
constexpr unsigned kDefaultSeed = 20240531;

struct Totals {
    qint64 keystrokes = 0;
    double mouseDistance = 0;
};

// Types and moves the pointer without pause: one xdotool run after another, each a short
// relative move and a dozen lower-case letters (one key press each); the moves of two runs
// cancel out, so the pointer stays in the middle of the screen, away from the pet.
class InputStream {
public:
    explicit InputStream(const XvfbDisplay& display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.name());
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    ~InputStream() { finish(); }

    // Starts the next run once the last one has ended; called while waiting. xdotool's
    // "type" takes every argument after it as text, so it comes last.
    void pump() {
        if (m_process.state() != QProcess::NotRunning)
            return;
        static const QString words[] = {QStringLiteral("kelplingcounts"),
                                        QStringLiteral("everykeypress")};
        const bool out = m_runs++ % 2 == 0;
        const QString& word = words[out ? 0 : 1];
        m_process.start(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                         QString::number(out ? 24 : -24), QString::number(out ? 16 : -16),
                         QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("12"),
                         word});
        m_process.waitForStarted(10000);
        m_sent += word.size();
    }
    // Lets the current run end: nothing typed so far is still on its way afterwards.
    void finish() {
        if (m_process.state() != QProcess::NotRunning)
            m_process.waitForFinished(30000);
    }
    // Key presses of every run started so far (an upper bound of what can be counted).
    qint64 sent() const { return m_sent; }
    void resetSent() { m_sent = 0; }

private:
    QProcess m_process;
    qint64 m_sent = 0;
    int m_runs = 0;
};

class Durability : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        startDisplay(QStringLiteral("durability"));
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_screen->xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("500"), QStringLiteral("500")}));
        m_program = std::make_unique<ProgramUnderTest>(QStringLiteral(KELPLING_BINARY), *m_display,
                                                       programEnvironment());
        m_store = m_program->dataHome() + QStringLiteral("/Kelpling");
    }

    // A fixed-offset time zone in which it is about noon now: no run of this test can cross
    // a local midnight, so every count belongs to one day.
    static QStringList programEnvironment() {
        const int offset = 12 - QDateTime::currentDateTimeUtc().time().hour(); // -11 .. 12
        // POSIX counts the offset westwards: "KLP-3" is three hours east of UTC.
        return {QStringLiteral("TZ=KLP%1%2")
                    .arg(offset >= 0 ? QLatin1Char('-') : QLatin1Char('+'))
                    .arg(std::abs(offset))};
    }

    QString historyFile() const { return m_store + QStringLiteral("/activity_history.json"); }
    QString hourlyFile() const { return m_store + QStringLiteral("/hourly_activity.json"); }

    // Today's counts in the hourly file; nullopt when it is missing or does not decode.
    std::optional<Totals> hourlyTotals(QString* day = nullptr) const {
        QFile file(hourlyFile());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const auto hourly = decodeHourly(file.readAll());
        if (!hourly)
            return std::nullopt;
        Totals t;
        for (const HourlyActivityMetrics& m : hourly->hourlyMetrics) {
            t.keystrokes += m.keystrokes;
            t.mouseDistance += m.mouseDistance;
        }
        if (day)
            *day = hourly->date;
        return t;
    }

    // The history file: empty when there is none yet, nullopt when it does not decode.
    std::optional<QList<DailyActivityData>> history() const {
        QFile file(historyFile());
        if (!file.exists())
            return QList<DailyActivityData>{};
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return decodeHistory(file.readAll());
    }

    static qint64 keystrokesOf(const QList<DailyActivityData>& history, const QString& day) {
        for (const DailyActivityData& d : history)
            if (d.id == day)
                return d.keystrokes;
        return 0;
    }

    // The keystrokes that the last completed history write of this run held, from the
    // program's log ("💾 [SaveData] … keystrokes = N", then "📝 [Save] 文件写入成功！");
    // nullopt when no write completed.
    static std::optional<qint64> lastSavedKeystrokes(const QByteArray& output) {
        static const QByteArray saveData = "💾 [SaveData] todayData.id = ";
        static const QByteArray written = "📝 [Save] 文件写入成功！";
        std::optional<qint64> pending, last;
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith(saveData)) {
                const qsizetype at = line.lastIndexOf("keystrokes = ");
                pending = line.mid(at + 13).trimmed().toLongLong();
            } else if (line.startsWith(written)) {
                last = pending;
            }
        }
        return last;
    }

    // Starts (or restarts) the program and waits for the first travel it counts in the
    // hourly file (the pointer is nudged), which shows that the store has loaded and the
    // input monitors are installed.
    bool startAndWait(double distanceBefore) {
        m_program->clearOutput();
        QString error;
        if (!m_program->start(&error)) {
            ADD_FAILURE() << qPrintable(error);
            return false;
        }
        const bool ready = nudgePointerUntil(
            *m_display,
            [&] {
                const auto t = hourlyTotals();
                return t && t->mouseDistance > distanceBefore;
            },
            kWait);
        EXPECT_TRUE(ready) << m_program->output().constData();
        return ready;
    }

    std::unique_ptr<ProgramUnderTest> m_program;
    QString m_store;
};

} // namespace

TEST_F(Durability, TwentyKillsLoseNoCountBeyondTheLastSaveTick) {
    const unsigned seed = qEnvironmentVariableIsSet("KELPLING_DURABILITY_SEED")
                              ? qEnvironmentVariableIntValue("KELPLING_DURABILITY_SEED")
                              : kDefaultSeed;
    std::printf("durability: seed %u (set KELPLING_DURABILITY_SEED to use another)\n", seed);
    std::mt19937 random(seed);
    // Three kills in four fall into start-up and the first hourly writes (0.3 to 2 s after
    // the first count), one in four around and after the first 5-s save tick (5 to 7 s).
    std::uniform_real_distribution<double> early(0.3, 2.0), late(5.0, 7.0);

    InputStream input(*m_display);
    ASSERT_TRUE(startAndWait(0));
    QString day;
    Totals before = *hourlyTotals(&day); // what the run began with
    qint64 savedBefore = 0;
    qsizetype daysBefore = 0;
    qint64 typed = 0, lostFromHistory = 0;

    for (int kill = 1; kill <= kKills; ++kill) {
        const double seconds = kill % 4 == 0 ? late(random) : early(random);
        input.resetSent();
        QElapsedTimer running;
        running.start();
        waitUntil(
            [&] {
                input.pump();
                return running.elapsed() >= qint64(seconds * 1000);
            },
            qint64(seconds * 1000) + kWait);
        const std::optional<Totals> acknowledged = hourlyTotals();
        ASSERT_TRUE(acknowledged);
        ASSERT_TRUE(m_program->kill(SIGKILL)) << "kill " << kill;
        input.finish();
        typed += input.sent();

        // Both files decode, and nothing half-done lies beside them.
        QString dayAfter;
        const std::optional<Totals> after = hourlyTotals(&dayAfter);
        ASSERT_TRUE(after) << "kill " << kill << ": the hourly file does not decode";
        ASSERT_EQ(dayAfter, day);
        const auto saved = history();
        ASSERT_TRUE(saved) << "kill " << kill << ": the history file does not decode";
        const QStringList allowed = {"Backups", "activity_history.json", "hourly_activity.json",
                                     "hourly_activity.json.tmp"};
        for (const QString& name :
             QDir(m_store).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            EXPECT_TRUE(allowed.contains(name)) << "kill " << kill << ": " << qPrintable(name);
        }
        EXPECT_TRUE(QDir(m_store + QStringLiteral("/Backups")).isEmpty());

        // The hourly file keeps every count it showed before the kill, and never more than
        // was typed in this run.
        EXPECT_GE(after->keystrokes, acknowledged->keystrokes) << "kill " << kill;
        EXPECT_GE(after->mouseDistance, acknowledged->mouseDistance - 1e-6) << "kill " << kill;
        const qint64 counted = after->keystrokes - before.keystrokes;
        EXPECT_LE(counted, input.sent()) << "kill " << kill;

        // The history holds at least what the last completed save tick wrote, and never
        // shrinks: what it misses was counted after that tick.
        const QByteArray output = m_program->output();
        const qint64 savedNow = keystrokesOf(*saved, day);
        const qint64 lastTick = lastSavedKeystrokes(output).value_or(savedBefore);
        EXPECT_GE(savedNow, lastTick) << "kill " << kill;
        EXPECT_GE(savedNow, savedBefore) << "kill " << kill;
        EXPECT_GE(saved->size(), daysBefore) << "kill " << kill;
        EXPECT_LE(savedNow, after->keystrokes) << "kill " << kill;
        const qint64 lost = (after->keystrokes - before.keystrokes) - (savedNow - savedBefore);
        lostFromHistory += lost;
        std::printf("durability: kill %2d at %.2f s: %3lld keys counted of %3lld typed, "
                    "history %lld (last tick wrote %lld), %lld counted since that tick not "
                    "in the history\n",
                    kill, seconds, static_cast<long long>(counted),
                    static_cast<long long>(input.sent()), static_cast<long long>(savedNow),
                    static_cast<long long>(lastTick), static_cast<long long>(lost));

        // The restart reads both files back: today's history total, today's hourly counts.
        savedBefore = savedNow;
        daysBefore = saved->size();
        ASSERT_TRUE(startAndWait(after->mouseDistance)) << "restart after kill " << kill;
        const QByteArray restart = m_program->output();
        EXPECT_FALSE(restart.contains("🔴 [Load]")) << restart.constData();
        if (!saved->isEmpty()) {
            EXPECT_TRUE(restart.contains(
                QStringLiteral("📖 [Load] 找到今天的数据: %1 keystrokes").arg(savedNow).toUtf8()))
                << restart.constData();
        }
        const std::optional<Totals> restarted = hourlyTotals();
        ASSERT_TRUE(restarted);
        EXPECT_GE(restarted->keystrokes, after->keystrokes); // taken over, not started over
        before = *restarted;
    }
    std::printf("durability: %d kills, %lld keys typed, %lld counted keys missing from the "
                "history in all (each within the seconds after a save tick)\n",
                kKills, static_cast<long long>(typed), static_cast<long long>(lostFromHistory));
    std::fflush(stdout);
}

TEST_F(Durability, TerminationSignalsSaveEveryKeyTyped) {
    // Each signal ends a run in the same folders, within a few seconds of its start, so the
    // last counts have not been saved by a tick: only the save on the way out keeps them.
    double distance = 0;
    const std::pair<int, const char*> signals[] = {
        {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [signal, name] : signals) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(startAndWait(distance));
        QString day;
        const Totals before = *hourlyTotals(&day);
        const auto savedBefore = history();
        ASSERT_TRUE(savedBefore);
        const qint64 savedKeys = keystrokesOf(*savedBefore, day);

        qint64 typed = 0;
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(m_screen->xdotool(
                {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("30"),
                 QStringLiteral("0"), QStringLiteral("type"), QStringLiteral("--delay"),
                 QStringLiteral("12"), QStringLiteral("nothingislost")}));
            typed += 13;
            ASSERT_TRUE(waitUntil(
                [&] {
                    const auto t = hourlyTotals();
                    return t && t->keystrokes == before.keystrokes + typed;
                },
                kWait));
            // Try again should a tick have saved everything already (a very slow machine).
            const auto tick = lastSavedKeystrokes(m_program->output());
            if (!tick || *tick < savedKeys + typed)
                break;
        }
        ASSERT_TRUE(m_program->kill(signal));
        EXPECT_TRUE(m_program->exitedNormally()) << m_program->output().constData();

        const auto saved = history();
        ASSERT_TRUE(saved);
        EXPECT_EQ(keystrokesOf(*saved, day), savedKeys + typed);
        const auto after = hourlyTotals();
        ASSERT_TRUE(after);
        EXPECT_EQ(after->keystrokes, before.keystrokes + typed);
        distance = after->mouseDistance;
        std::printf("durability: %s: %lld keys typed since the start, all of them in the "
                    "history (%lld in all) and in the hourly file\n",
                    name, static_cast<long long>(typed),
                    static_cast<long long>(keystrokesOf(*saved, day)));
    }
}
