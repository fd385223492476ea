// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SyncController.h"

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/SettingsCheck.h"
#include "base/UserDefaults.h"
#include "data/ThisComputer.h"
#include "data/UnifiedDataManager.h"
#include "text/Texts.h"

#include <QDir>

namespace kelpling {
namespace {
const QString kFolderKey = QStringLiteral("syncFolder");
const QString kDeviceIdKey = QStringLiteral("syncDeviceId");
const QString kWriterTokenKey = QStringLiteral("syncWriterToken");
const QString kLastWriteKey = QStringLiteral("syncLastWrite");
} // namespace

SyncController::SyncController(UserDefaults& defaults, UnifiedDataManager& store, QString hostName,
                               QString storeFolder, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_store(store), m_hostName(std::move(hostName)),
      m_storeFolder(std::move(storeFolder)),
      m_shown(new ShownHistory(&ThisComputer::of(store), this)) {
    // Counting goes to this computer's folder now and then, and at once at a new day.
    connect(&store, &UnifiedDataManager::historyDataChanged, this, [this] {
        if (m_computers)
            m_computers->scheduleWrite(writeDelayMs);
    });
    connect(&store, &UnifiedDataManager::dayDidChange, this, [this] {
        if (m_computers)
            m_computers->writeOwn(0);
    });
    start();
}

SyncController::~SyncController() = default;

QString SyncController::folder() const {
    return m_defaults.value(kFolderKey).toString();
}

void SyncController::setFolder(const QString& folder) {
    // A relative path is taken from the home folder, never the working directory.
    const QString chosen =
        folder.isEmpty() ? QString()
                         : QDir::cleanPath(QDir::isAbsolutePath(folder)
                                               ? folder
                                               : QDir(QDir::homePath()).absoluteFilePath(folder));
    // The folder in use chosen again: nothing changes (starting over would write it from
    // two threads at once while the last write still runs).
    if (chosen == m_defaults.value(kFolderKey).toString())
        return;
    // The last counts to the folder left, in the background.
    if (m_computers)
        m_computers->writeOwn(0);
    if (chosen.isEmpty())
        m_defaults.remove(kFolderKey);
    else
        m_defaults.setValue(kFolderKey, chosen);
    // What this computer wrote last in another folder says nothing of this one.
    m_defaults.remove(kLastWriteKey);
    m_defaults.sync();
    start();
}

void SyncController::start() {
    // Nothing may show what is about to go.
    m_shown->setSource(&ThisComputer::of(m_store));
    m_all.reset();
    m_computers.reset();
    m_refused.clear();
    const QString setting = this->folder();
    QString why;
    const auto folder = setting.isEmpty() ? std::nullopt : settings::validSyncFolder(setting, &why);
    // Told in the log once at start with the other settings; here for the dialog and popover.
    if (!setting.isEmpty() && !folder)
        m_refused = why;
    if (folder) {
        QString id = m_defaults.value(kDeviceIdKey).toString();
        QString token = m_defaults.value(kWriterTokenKey).toString();
        if (!sync::isDeviceId(id)) {
            id = sync::newDeviceId();
            m_defaults.setValue(kDeviceIdKey, id);
        }
        if (!sync::isWriterToken(token)) {
            token = sync::newWriterToken();
            m_defaults.setValue(kWriterTokenKey, token);
        }
        m_defaults.sync();
        AllComputers::Identity identity{
            id, token, m_hostName, m_defaults.value(kLastWriteKey).toByteArray(), {}};
        if (!m_storeFolder.isEmpty()) {
            const QString path = m_storeFolder + u'/' + sync::kBaselineFileName;
            if (fs::exists(path)) {
                QString error;
                const auto bytes = fs::readWholeFile(path, &error);
                const auto baseline = bytes ? sync::decodeBaseline(*bytes, &error) : std::nullopt;
                if (baseline)
                    identity.baseline = *baseline;
                else
                    logWarning(lcSync,
                               QStringLiteral("🔴 [Sync] cannot read \"%1\": %2").arg(path, error));
            }
        }
        UnifiedDataManager& store = m_store;
        m_computers = std::make_unique<AllComputers>(*folder, identity, [&store] {
            sync::DeviceActivity own;
            own.history = store.historyWithToday();
            own.hourly = store.todayHourlyData();
            return own;
        });
        connect(m_computers.get(), &AllComputers::identityChanged, this,
                &SyncController::keepIdentity);
        connect(m_computers.get(), &AllComputers::changed, this, &SyncController::stateChanged);
        connect(m_computers.get(), &AllComputers::problemChanged, this,
                &SyncController::stateChanged);
        // Both in the background: a share that does not answer is told, never waited for.
        m_computers->writeOwn(0);
        m_computers->refresh();
        m_all = std::make_unique<AllComputersHistory>(m_store, *m_computers);
    }
    applyShown();
    Q_EMIT stateChanged();
}

void SyncController::keepIdentity() {
    const AllComputers::Identity& identity = m_computers->identity();
    // The baseline before the id that needs it.
    QString error;
    if (!m_storeFolder.isEmpty() && !identity.baseline.isEmpty() &&
        !fs::writeFileReplacing(m_storeFolder + u'/' + sync::kBaselineFileName,
                                sync::encodeBaseline(identity.baseline), fs::Durability::Durable,
                                &error))
        logWarning(lcSync,
                   QStringLiteral("🔴 [Sync] cannot keep this computer's baseline: ") + error);
    m_defaults.setValue(kDeviceIdKey, identity.deviceId);
    m_defaults.setValue(kLastWriteKey, identity.lastWrite);
    m_defaults.sync();
}

QString SyncController::problem() const {
    if (!m_refused.isEmpty())
        return text::format(text::Key::sync_folder_refused, {m_refused});
    if (!m_computers)
        return {};
    const QString notAnswering =
        text::format(text::Key::sync_folder_not_answering, {QDir::toNativeSeparators(folder())});
    if (m_computers->writeHangs())
        return text::format(text::Key::sync_problem_write, {notAnswering});
    if (!m_computers->writeProblem().isEmpty())
        return text::format(text::Key::sync_problem_write, {m_computers->writeProblem()});
    if (m_computers->readHangs())
        return text::format(text::Key::sync_problem_read, {notAnswering});
    if (!m_computers->readProblem().isEmpty())
        return text::format(text::Key::sync_problem_read, {m_computers->readProblem()});
    return {};
}

void SyncController::setShowsAll(bool all) {
    if (all == m_showAll)
        return;
    m_showAll = all;
    applyShown();
    Q_EMIT stateChanged();
}

void SyncController::applyShown() {
    // Without a folder the source is this computer whatever m_showAll says; the choice itself is
    // kept and counts again once a folder is set.
    m_shown->setSource(m_all && m_showAll ? static_cast<const ActivityHistory*>(m_all.get())
                                          : &ThisComputer::of(m_store));
}

std::optional<DailyActivityData> SyncController::allToday() const {
    if (!m_all)
        return std::nullopt;
    return m_all->today();
}

void SyncController::flush() {
    if (m_computers)
        m_computers->writeOwn(flushTimeoutMs);
}

} // namespace kelpling
