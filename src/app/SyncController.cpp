/*
 * Keeps the sync objects in step with the folder in the settings and decides which history the
 * data center reads. start() rebuilds them from the settings, in the constructor and after each
 * setFolder(); m_computers and m_all are both set while there is a folder and both null otherwise.
 * Viewers keep a reference to one ShownHistory, and only its source is swapped.
 */
#include "app/SyncController.h"

#include "base/Log.h"
#include "base/UserDefaults.h"
#include "data/UnifiedDataManager.h"

#include <QDir>

namespace kelpling {
namespace {
const QString kFolderKey = QStringLiteral("syncFolder");
const QString kDeviceIdKey = QStringLiteral("syncDeviceId");
} // namespace

SyncController::SyncController(UserDefaults& defaults, UnifiedDataManager& store, QString hostName,
                               QObject* parent)
    : QObject(parent), m_defaults(defaults), m_store(store), m_hostName(std::move(hostName)),
      m_shown(new ShownHistory(&ThisComputer::of(store), this)) {
    // Counting goes to this computer's folder now and then, and at once at a new day.
    connect(&store, &UnifiedDataManager::historyDataChanged, this, [this] {
        // Looked up at each signal, since start() may have replaced or removed the object.
        if (m_computers)
            m_computers->scheduleWrite(writeDelayMs);
    });
    connect(&store, &UnifiedDataManager::dayDidChange, this, [this] {
        if (m_computers)
            m_computers->writeOwn();
    });
    start();
}

SyncController::~SyncController() = default;

QString SyncController::folder() const {
    return m_defaults.value(kFolderKey).toString();
}

void SyncController::setFolder(const QString& folder) {
    // The latest counts go to the old folder first, because start() drops the object that writes
    // there.
    if (m_computers)
        m_computers->writeOwn();
    // The path is stored absolute and tidied: with /home/u as working directory, "sync/../notes/"
    // becomes "/home/u/notes".
    if (folder.isEmpty())
        m_defaults.remove(kFolderKey);
    else
        m_defaults.setValue(kFolderKey, QDir::cleanPath(QDir(folder).absolutePath()));
    m_defaults.sync();
    start();
}

void SyncController::start() {
    // Nothing may show what is about to go.
    m_shown->setSource(&ThisComputer::of(m_store));
    // m_all was built on a reference to *m_computers, so it has to go first.
    m_all.reset();
    m_computers.reset();
    const QString folder = this->folder();
    if (!folder.isEmpty()) {
        QString id = m_defaults.value(kDeviceIdKey).toString();
        // A missing or malformed id is replaced and saved at once, so the next start finds the
        // same one.
        if (!sync::isDeviceId(id)) {
            id = sync::newDeviceId();
            m_defaults.setValue(kDeviceIdKey, id);
            m_defaults.sync();
        }
        UnifiedDataManager& store = m_store;
        m_computers = std::make_unique<AllComputers>(folder, id, m_hostName, [&store] {
            sync::DeviceActivity own;
            own.history = store.historyWithToday();
            own.hourly = store.todayHourlyData();
            return own;
        });
        connect(m_computers.get(), &AllComputers::deviceIdChanged, this, [this](const QString& id) {
            m_defaults.setValue(kDeviceIdKey, id);
            m_defaults.sync();
        });
        // Connected before the write and refresh below, so that a change they signal is heard.
        connect(m_computers.get(), &AllComputers::changed, this, &SyncController::stateChanged);
        m_computers->writeOwn();
        m_computers->refresh();
        m_all = std::make_unique<AllComputersHistory>(m_store, *m_computers);
    }
    applyShown();
    Q_EMIT stateChanged();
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
        m_computers->writeOwn();
}

} // namespace kelpling
