// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The sync folder as the program runs it: the setting, this computer's folder, what the data
// center shows (all computers or this one), the popover's line and the dialog.
#include "app/SyncController.h"
#include "app/SyncFolderDialog.h"
#include "base/UserDefaults.h"
#include "data/SyncDevices.h"
#include "platform/none/FixedBundleInfo.h"
#include "support/StoreFixtures.h"
#include "text/Texts.h"
#include "ui/datacenter/DataCenterView.h"
#include "ui/datacenter/MetricCardView.h"
#include "ui/datacenter/TodayInsightView.h"
#include "ui/profile/ProfileCenterView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <gtest/gtest.h>

using namespace kelpling;
using namespace kelpling::test;

namespace {
DailyActivityData keys(const QString& id, qint64 n) {
    return dayRecord(id, n);
}

// Another computer's folder, as its sync engine brings it.
void anotherComputer(const QString& sync, const QString& id, const QString& name, qint64 today) {
    sync::DeviceActivity d;
    d.info = {id, name, QDateTime::currentDateTimeUtc(), {}};
    d.history = {keys(QStringLiteral("2026-12-16"), today)};
    ASSERT_TRUE(sync::writeDevice(sync, d));
}
} // namespace

TEST(SyncController, AFolderSetShowsAllComputersAndTheSwitchShowsThisOne) {
    StoreOnHistory s(QDateTime(QDate(2026, 12, 16), QTime(12, 0)),
                     {keys(QStringLiteral("2026-12-16"), 10)});
    QTemporaryDir settingsDir, syncDir;
    UserDefaults defaults(settingsDir.path() + QStringLiteral("/settings.ini"));
    anotherComputer(syncDir.path(), QStringLiteral("abcdef00-0000-4000-8000-000000000002"),
                    QStringLiteral("desktop"), 32);

    SyncController sync(defaults, *s.store, QStringLiteral("laptop"));
    EXPECT_FALSE(sync.isOn());
    EXPECT_FALSE(sync.allToday());
    DataCenterView view({s.store.get(), &s.tp.time, &sync.shown()}, 1, 24);
    MetricCardView* keyCard = view.todayInsight()->cards().first();
    EXPECT_EQ(keyCard->totalValue(), 10);

    int changes = 0;
    QObject::connect(&sync, &SyncController::stateChanged, [&] { ++changes; });
    sync.setFolder(syncDir.path());
    ASSERT_TRUE(sync.isOn());
    EXPECT_GT(changes, 0);
    // The setting, and an id made once, outside the sync folder.
    EXPECT_EQ(defaults.value(QStringLiteral("syncFolder")).toString(), syncDir.path());
    const QString id = defaults.value(QStringLiteral("syncDeviceId")).toString();
    EXPECT_TRUE(sync::isDeviceId(id));
    // This computer's folder is written at once (in the background), the others read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyCard->totalValue() == 42; }));
    const auto mine = sync::readDevice(sync::deviceFolder(syncDir.path(), id));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->info.name, QStringLiteral("laptop"));
    EXPECT_EQ(mine->history.last().keystrokes, 10);
    EXPECT_EQ(sync.allToday()->keystrokes, 42);
    s.store->recordKeystroke();
    EXPECT_EQ(keyCard->totalValue(), 43);
    sync.setShowsAll(false);
    EXPECT_EQ(keyCard->totalValue(), 11);
    EXPECT_EQ(sync.allToday()->keystrokes, 43); // the popover's line stays all of them
    sync.setShowsAll(true);

    // The dialog: the other computer listed with "Forget"; Off turns it off.
    SyncFolderDialog dialog(sync, FixedBundleInfo());
    EXPECT_EQ(dialog.stateText(), text::format(text::Key::sync_folder_current,
                                               {QDir::toNativeSeparators(syncDir.path())}));
    ASSERT_EQ(dialog.forgetButtons().size(), 1);
    dialog.forgetButtons().first()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.forgetButtons().isEmpty();
    }));
    EXPECT_EQ(keyCard->totalValue(), 11);
    dialog.offButton()->click();
    EXPECT_FALSE(sync.isOn());
    EXPECT_FALSE(defaults.contains(QStringLiteral("syncFolder")));
    EXPECT_EQ(dialog.stateText(), text::get(text::Key::sync_folder_off));
    EXPECT_EQ(keyCard->totalValue(), 11);
    // Chosen again: the same id as before.
    dialog.setChooser([&](QWidget*, const QString&) { return syncDir.path(); });
    dialog.chooseButton()->click();
    EXPECT_TRUE(sync.isOn());
    EXPECT_EQ(defaults.value(QStringLiteral("syncDeviceId")).toString(), id);
}

TEST(SyncController, TheHeaderSwitchAppearsOnlyWithAFolder) {
    StoreOnHistory s(QDateTime(QDate(2026, 12, 16), QTime(12, 0)), {});
    QTemporaryDir settingsDir, syncDir;
    UserDefaults defaults(settingsDir.path() + QStringLiteral("/settings.ini"));
    SyncController sync(defaults, *s.store, QStringLiteral("laptop"));
    const FixedBundleInfo bundle;
    ProfileCenterView view;
    view.resize(805, 631);
    addSyncButtons(view, sync, bundle);
    const auto header = view.findChildren<QAbstractButton*>();
    QAbstractButton* which = nullptr;
    for (QAbstractButton* b : header)
        if (b->accessibleName() == text::get(text::Key::sync_all_computers))
            which = b;
    ASSERT_TRUE(which);
    EXPECT_TRUE(which->isHidden());
    sync.setFolder(syncDir.path());
    EXPECT_FALSE(which->isHidden());
    which->click();
    EXPECT_FALSE(sync.showsAll());
    EXPECT_EQ(which->accessibleName(), text::get(text::Key::sync_this_computer));
}

TEST(SyncController, NamesFromOtherComputersArePlainTextAndABadFolderIsToldWhereTheUserLooks) {
    StoreOnHistory s(QDateTime(QDate(2026, 12, 16), QTime(12, 0)),
                     {keys(QStringLiteral("2026-12-16"), 10)});
    QTemporaryDir settingsDir, syncDir;
    UserDefaults defaults(settingsDir.path() + QStringLiteral("/settings.ini"));
    const QString markup = QStringLiteral("<img src=\"/dev/zero\"><b>rich</b>");
    anotherComputer(syncDir.path(), QStringLiteral("abcdef00-0000-4000-8000-000000000002"), markup,
                    32);
    anotherComputer(syncDir.path(), QStringLiteral("abcdef00-0000-4000-8000-000000000003"),
                    QString(30000, u'W') + QChar(0x202E), 1);
    SyncController sync(defaults, *s.store, QStringLiteral("laptop"));
    sync.setFolder(syncDir.path());
    ASSERT_TRUE(sync.isOn());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync.computers()->others().devices.size() == 2; }));
    {
        SyncFolderDialog dialog(sync, FixedBundleInfo());
        dialog.adjustSize();
        const QStringList shown = dialog.computerTexts();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown.first().startsWith(markup)) << qPrintable(shown.first());
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << qPrintable(label->text().left(80));
        EXPECT_LE(shown.last().size(), 100);
        EXPECT_FALSE(shown.last().contains(QChar(0x202E)));
        EXPECT_LT(dialog.width(), 1200);
        EXPECT_TRUE(dialog.problemText().isEmpty());
        EXPECT_TRUE(sync.problem().isEmpty());
    }

    // A file where the sync folder's Kelpling folder belongs: this computer's counts cannot
    // get there.
    QTemporaryDir other;
    writeFile(other.path() + QStringLiteral("/Kelpling"), "x");
    sync.setFolder(other.path());
    ASSERT_TRUE(sync.isOn());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync.problem().isEmpty(); }));
    EXPECT_TRUE(sync.problem().startsWith(text::format(text::Key::sync_problem_write, {QString()})))
        << qPrintable(sync.problem());
    SyncFolderDialog dialog(sync, FixedBundleInfo());
    EXPECT_EQ(dialog.problemText(), sync.problem());

    // A folder written by hand as a relative path, or as the root: not used, and told.
    for (const char* bad : {"Sync", "/"}) {
        defaults.setValue(QStringLiteral("syncFolder"), QString::fromUtf8(bad));
        SyncController refused(defaults, *s.store, QStringLiteral("laptop"));
        EXPECT_FALSE(refused.isOn()) << bad;
        EXPECT_TRUE(
            refused.problem().startsWith(text::format(text::Key::sync_folder_refused, {QString()})))
            << bad;
    }
    // Chosen as a relative path: taken from the home folder, never the working directory.
    sync.setFolder(QStringLiteral("Sync-of-a-test"));
    EXPECT_EQ(sync.folder(), QDir::homePath() + QStringLiteral("/Sync-of-a-test"));
    sync.setFolder({});
    QDir(QDir::homePath() + QStringLiteral("/Sync-of-a-test")).removeRecursively();
}

TEST(SyncController, AShareThatDoesNotAnswerIsToldAndNeverHoldsThePetBack) {
    StoreOnHistory s(QDateTime(QDate(2026, 12, 16), QTime(12, 0)),
                     {keys(QStringLiteral("2026-12-16"), 10)});
    QTemporaryDir settingsDir, syncDir, otherDir;
    UserDefaults defaults(settingsDir.path() + QStringLiteral("/settings.ini"));
    anotherComputer(syncDir.path(), QStringLiteral("abcdef00-0000-4000-8000-000000000002"),
                    QStringLiteral("desktop"), 32);
    defaults.setValue(QStringLiteral("syncFolder"), otherDir.path());
    // The share hangs from the start: every job on the folder's thread stops until it answers.
    struct Share {
        std::mutex mutex;
        std::condition_variable answers;
        bool answering = false;
        void answer() {
            std::lock_guard lock(mutex);
            answering = true;
            answers.notify_all();
        }
    };
    auto share = std::make_shared<Share>();
    AllComputers::setBeforeEachJobForTests([share] {
        std::unique_lock lock(share->mutex);
        share->answers.wait(lock, [&] { return share->answering; });
    });
    AllComputers::setAnswerTimeoutForTests(300);
    struct Reset {
        std::shared_ptr<Share> share;
        ~Reset() {
            share->answer();
            AllComputers::setBeforeEachJobForTests({});
            AllComputers::setAnswerTimeoutForTests(0);
        }
    } reset{share};
    const auto waitedOnTheShare = [&] {
        for (const QString& line : s.quiet.lines())
            if (line.contains(QStringLiteral("did not end within")))
                return true;
        return false;
    };

    // Started, another folder chosen, counting, a new day: none of it waits for the share.
    QElapsedTimer took;
    took.start();
    SyncController sync(defaults, *s.store, QStringLiteral("laptop"));
    ASSERT_TRUE(sync.isOn());
    sync.setFolder(syncDir.path());
    s.store->recordKeystroke();
    Q_EMIT s.store->dayDidChange();
    const qint64 calls = took.elapsed();
    EXPECT_FALSE(waitedOnTheShare());
    // Told where the user looks, naming the share, in the user's language.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync.problem().isEmpty(); }));
    std::printf("the controller's calls took %lld ms beside a share that does not answer; "
                "told after %lld ms\n",
                static_cast<long long>(calls), static_cast<long long>(took.elapsed()));
    const QString notAnswering = text::format(text::Key::sync_folder_not_answering,
                                              {QDir::toNativeSeparators(syncDir.path())});
    EXPECT_EQ(sync.problem(), text::format(text::Key::sync_problem_write, {notAnswering}));
    EXPECT_EQ(SyncFolderDialog(sync, FixedBundleInfo()).problemText(), sync.problem());
    // Counting goes on; this computer's count is live beside the others as last read (none).
    s.store->recordKeystroke();
    EXPECT_EQ(sync.allToday()->keystrokes, 12);
    // Quitting behind a write that does not answer: no wait (else flush() waits, boundedly).
    sync.flush();
    EXPECT_FALSE(sync.computers()->writeOwn(5000));
    EXPECT_FALSE(waitedOnTheShare());

    // Once it answers, the problem goes and the other computer's counts come in.
    share->answer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync.allToday()->keystrokes == 12 + 32; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync.problem().isEmpty(); }));
    const QString id = defaults.value(QStringLiteral("syncDeviceId")).toString();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto mine = sync::readDevice(sync::deviceFolder(syncDir.path(), id));
        return mine && mine->history.last().keystrokes == 12;
    }));
    EXPECT_FALSE(waitedOnTheShare());
}
