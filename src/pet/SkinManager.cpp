// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pet/SkinManager.h"

#include "base/Log.h"
#include "base/SettingsCheck.h"
#include "base/UserDefaults.h"
#include "pet/UserSkins.h"
#include "text/Texts.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kelpling {

// Holds the twelve built-in skins in one shared list, adds those scanned from the user's folder,
// and keeps the worn skin and the pet's display settings in step with UserDefaults. Lookups by id
// go through SkinManager::skin(), which tries the built-in skins first. A change in the folder
// starts a single-shot timer, whose timeout runs reloadUserSkins(); that compares the fresh scan
// with the kept list and signals only on a difference. The setters store a value first and then
// signal if it changed, while selectSkin() signals every valid choice.
QJsonObject PetSkin::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("imageName"), imageName},
                       {QStringLiteral("previewImageName"), previewImageName}};
}

// All four keys must hold strings, though empty ones pass. The art, file path and eye positions
// are not part of the JSON, so a user's skin comes back without its picture and with the default
// eyes.
std::optional<PetSkin> PetSkin::fromJson(const QJsonObject& o) {
    const char* keys[] = {"id", "name", "imageName", "previewImageName"};
    for (const char* k : keys)
        if (!o.value(QLatin1String(k)).isString())
            return std::nullopt;
    return PetSkin::make(o.value(QLatin1String("id")).toString(),
                         o.value(QLatin1String("name")).toString(),
                         o.value(QLatin1String("imageName")).toString(),
                         o.value(QLatin1String("previewImageName")).toString());
}

const QList<PetSkin>& allSkins() {
    static const QList<PetSkin> skins = [] {
        using text::Key;
        // Order ties each name to its number: names[5], ocean_blue, belongs to skin_6, the
        // default. The loop below needs exactly twelve entries.
        const Key names[] = {Key::sunshine_yellow, Key::sunset_orange, Key::cherry_pink,
                             Key::dream_purple,    Key::fresh_green,   Key::ocean_blue,
                             Key::skin_7,          Key::skin_8,        Key::skin_9,
                             Key::skin_10,         Key::skin_11,       Key::skin_12};
        QList<PetSkin> list;
        for (int n = 1; n <= 12; ++n)
            list.append(PetSkin::make(QStringLiteral("skin_%1").arg(n), text::get(names[n - 1]),
                                      QStringLiteral("pet_skin_%1").arg(n),
                                      QStringLiteral("skin_%1_preview").arg(n)));
        return list;
    }();
    return skins;
}

// The pointer leads into the static list, so it stays valid for the rest of the run.
const PetSkin* findSkin(const QString& id) {
    for (const PetSkin& s : allSkins())
        if (s.id == id)
            return &s;
    return nullptr;
}

SkinManager::SkinManager(UserDefaults& defaults, QObject* parent, const QString& userSkinsFolder)
    : QObject(parent), m_defaults(defaults), m_userFolder(userSkinsFolder) {
    m_rescan.setSingleShot(true);
    connect(&m_rescan, &QTimer::timeout, this, &SkinManager::reloadUserSkins);
    if (!m_userFolder.isEmpty()) {
        // Scanned before the stored choice is looked up below; otherwise a stored "user:" id would
        // find no skin at start.
        m_userSkinFolder = std::make_unique<UserSkinFolder>(m_userFolder);
        m_userSkins = m_userSkinFolder->scan();
        m_sinceScan.start();
        if (QFileInfo(m_userFolder).isDir())
            m_watcher.addPath(m_userFolder);
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
                &SkinManager::userFolderChanged);
        connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
                &SkinManager::userFolderChanged);
        if (!m_userSkinFolder->watchedFiles().isEmpty())
            m_watcher.addPaths(m_userSkinFolder->watchedFiles());
    }
    const QVariant stored = m_defaults.value(currentSkinKey);
    // An id that names no skin is kept as it is and only the image falls back, so the choice takes
    // effect again if its file returns.
    m_currentSkinId = stored.isValid() ? stored.toString() : defaultSkinId;
    const PetSkin* skin = this->skin(m_currentSkinId);
    m_currentSkinImageName = skin ? skin->imageName : defaultImageName;
    if (!skin && stored.typeId() == QMetaType::QString)
        logWarning(lcServices,
                   settings::problemLine(currentSkinKey, stored, QStringLiteral("names no skin"),
                                         defaultSkinId + QStringLiteral(" is worn")));
    // Told at start (app/SettingsReport) when the file's values are not used as written.
    m_petScale =
        settings::number(m_defaults, petScaleKey, minimumPetScale, maximumPetScale, 1).value;
    m_hidesInFullScreen = settings::flag(m_defaults, hideInFullScreenKey, false).value;
    m_naps = settings::flag(m_defaults, petNapsKey, false).value;
    m_petHidden = settings::flag(m_defaults, petHiddenKey, false).value;
}

SkinManager::~SkinManager() = default;

void SkinManager::userFolderChanged() {
    // Restarting the timer here would put the look off for as long as changes keep coming.
    if (m_rescan.isActive())
        return; // gathered into the look already due
    // A change 300 ms after the last scan waits 700 ms; one after 5000 ms gives -4000, clamped to
    // 0, and runs as soon as the event loop is reached.
    const qint64 since = m_sinceScan.isValid() ? m_sinceScan.elapsed() : kRescanIntervalMs;
    m_rescan.start(int(std::clamp<qint64>(kRescanIntervalMs - since, 0, kRescanIntervalMs)));
}

void SkinManager::setHidesInFullScreen(bool hides) {
    // Stored even when equal to the value in use, which may be just the default for a missing key.
    m_defaults.setValue(hideInFullScreenKey, hides);
    if (hides == m_hidesInFullScreen)
        return;
    m_hidesInFullScreen = hides;
    Q_EMIT hidesInFullScreenChanged(hides);
}

void SkinManager::setNaps(bool naps) {
    m_defaults.setValue(petNapsKey, naps);
    if (naps == m_naps)
        return;
    m_naps = naps;
    Q_EMIT napsChanged(naps);
}

void SkinManager::setPetHidden(bool hidden, bool keep) {
    // Comes before the equality check, so a pet hidden for this run only can still have that state
    // stored later, without a second signal.
    if (keep) {
        m_defaults.setValue(petHiddenKey, hidden);
        m_defaults.sync();
    }
    if (hidden == m_petHidden)
        return;
    m_petHidden = hidden;
    Q_EMIT petHiddenChanged(hidden);
}

void SkinManager::setPetScale(double scale) {
    // NaN would pass through the clamp unchanged, and an infinity would become a limit; both are
    // dropped instead.
    if (!std::isfinite(scale))
        return;
    scale = std::clamp(scale, minimumPetScale, maximumPetScale);
    m_defaults.setValue(petScaleKey, scale);
    if (qFuzzyCompare(scale, m_petScale))
        return;
    m_petScale = scale;
    Q_EMIT petScaleChanged(scale);
}

QList<PetSkin> SkinManager::skins() const {
    return allSkins() + m_userSkins;
}

// A pointer to a user's skin is good only until reloadUserSkins() replaces the list; copy the skin
// to keep it longer.
const PetSkin* SkinManager::skin(const QString& id) const {
    if (const PetSkin* s = findSkin(id))
        return s;
    for (const PetSkin& s : m_userSkins)
        if (s.id == id)
            return &s;
    return nullptr;
}

PetSkin SkinManager::currentSkin() const {
    if (const PetSkin* s = skin(m_currentSkinId))
        return *s;
    // Dereferenced unchecked: defaultSkinId must stay in the built-in catalogue.
    return *findSkin(defaultSkinId);
}

void SkinManager::reloadUserSkins() {
    if (!m_userSkinFolder)
        return;
    // This look also covers the one that was due, when called directly rather than by the timer.
    m_rescan.stop();
    QList<PetSkin> skins = m_userSkinFolder->scan();
    m_sinceScan.start();
    // The watcher drops a folder that is removed, so one created again must be added anew.
    if (!m_watcher.directories().contains(m_userFolder) && QFileInfo(m_userFolder).isDir())
        m_watcher.addPath(m_userFolder);
    // Files written to in place change no folder: each is watched too.
    const QStringList watchedList = m_watcher.files();
    // Compared with the watcher's own list, since it forgets files that were deleted or replaced.
    // With a and b watched and b and c wanted, a is removed and c added.
    const QStringList wantedList = m_userSkinFolder->watchedFiles();
    const QSet<QString> watched(watchedList.cbegin(), watchedList.cend());
    const QSet<QString> wanted(wantedList.cbegin(), wantedList.cend());
    QStringList gone, added;
    for (const QString& f : watchedList)
        if (!wanted.contains(f))
            gone << f;
    for (const QString& f : wantedList)
        if (!watched.contains(f))
            added << f;
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    if (!added.isEmpty())
        m_watcher.addPaths(added);
    // Files not read again keep their skins as they were: nothing to draw again.
    const auto sameSkin = [](const PetSkin& a, const PetSkin& b) {
        // PetSkin's == looks at the id alone, which would miss an edited file. Art is compared by
        // pointer: a file read again gets a new one, even with equal bytes.
        return a.id == b.id && a.name == b.name && a.art == b.art;
    };
    if (std::equal(skins.cbegin(), skins.cend(), m_userSkins.cbegin(), m_userSkins.cend(),
                   sameSkin))
        return;
    const bool wasWorn = m_currentSkinId.startsWith(kUserSkinPrefix);
    // Copied before the list is replaced, as the comparison below needs the skin as it was.
    const PetSkin worn = currentSkin();
    m_userSkins = std::move(skins);
    Q_EMIT skinsChanged();
    // The skin worn is gone or changed: the pet puts on what is there now (the default when
    // the file is gone; the stored choice stays, for when the file comes back).
    if (wasWorn && !sameSkin(currentSkin(), worn)) {
        const PetSkin now = currentSkin();
        m_currentSkinImageName = now.imageName;
        Q_EMIT currentSkinImageNameChanged(m_currentSkinImageName);
        Q_EMIT skinDidChange(now);
    }
}

void SkinManager::selectSkin(const QString& id) {
    const PetSkin* skin = this->skin(id);
    if (!skin)
        return;
    m_currentSkinId = skin->id;
    Q_EMIT currentSkinIdChanged(m_currentSkinId);
    // Empty for a user's skin, which is drawn from its art. Slots on currentSkinIdChanged still
    // see the previous image name; by skinDidChange the id, image name and stored choice agree.
    m_currentSkinImageName = skin->imageName;
    Q_EMIT currentSkinImageNameChanged(m_currentSkinImageName);
    m_defaults.setValue(currentSkinKey, skin->id);
    Q_EMIT skinDidChange(*skin);
}

} // namespace kelpling
