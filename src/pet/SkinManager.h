// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Platform.h"
#include "style/Artwork.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace kelpling {

class UserDefaults;
class UserSkinFolder;
struct UserSkinArt;

// One of the skins the pet can wear: the twelve built in, and the user's own.
struct PetSkin {
    QString id;               // "skin_1" ... "skin_12", or "user:<file name>"
    QString name;             // localized display name, or the file name
    QString imageName;        // "pet_skin_N": the pet wearing it
    QString previewImageName; // "skin_N_preview": its card in the skins tab
    // A skin of the user's own: where it was read from (SVG or PNG), and what was read and
    // checked there, which the pet and its card draw (the file is never read again for it).
    QString filePath;
    std::shared_ptr<const UserSkinArt> art;
    // Where the pupils go, in the pet's points from its centre; none are drawn without.
    bool hasEyes = true;
    QPointF leftEye{-4.5, 4.0};
    QPointF rightEye{4.5, 4.0};

    static PetSkin make(QString id, QString name, QString imageName, QString previewImageName) {
        PetSkin s;
        s.id = std::move(id);
        s.name = std::move(name);
        s.imageName = std::move(imageName);
        s.previewImageName = std::move(previewImageName);
        return s;
    }

    bool operator==(const PetSkin& other) const { return id == other.id; }

    QJsonObject toJson() const;
    static std::optional<PetSkin> fromJson(const QJsonObject& object);
};

// The catalogue, in display order; built on first use.
const QList<PetSkin>& allSkins();
const PetSkin* findSkin(const QString& id);

// Remembers the chosen skin across launches ("currentSkinId"), publishes it and signals
// skinDidChange with the chosen skin on every choice.
class SkinManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentSkinId READ currentSkinId NOTIFY currentSkinIdChanged)
    Q_PROPERTY(
        QString currentSkinImageName READ currentSkinImageName NOTIFY currentSkinImageNameChanged)

public:
    static inline const QString currentSkinKey = QStringLiteral("currentSkinId");
    static inline const QString defaultSkinId = QStringLiteral("skin_6");
    static inline const QString defaultImageName = QStringLiteral("pet_skin_6");
    // The pet's size: 1 is the designed 80 x 80 window, 1.5 makes it 120 x 120.
    static inline const QString petScaleKey = QStringLiteral("petScale");
    static constexpr double minimumPetScale = 0.5;
    static constexpr double maximumPetScale = 3.0;
    // Whether the pet steps aside while a full-screen window is in front (off by default).
    static inline const QString hideInFullScreenKey = QStringLiteral("hideInFullScreen");
    // Whether the pet naps after a while without input (off by default).
    static inline const QString petNapsKey = QStringLiteral("petNaps");
    // Whether the user put the pet away (the tray's "Hide the Pet"): it stays away, across
    // starts, until shown again.
    static inline const QString petHiddenKey = QStringLiteral("petHidden");

    // `userSkinsFolder`: where skins of the user's own are read from (none when empty);
    // watched, so files that come, change or go are seen, within a second: changes are
    // gathered, and the folder looked at again at most once a second.
    explicit SkinManager(UserDefaults& defaults, QObject* parent = nullptr,
                         const QString& userSkinsFolder = {});
    ~SkinManager() override;

    QString currentSkinId() const { return m_currentSkinId; }
    QString currentSkinImageName() const { return m_currentSkinImageName; }

    // Chooses the skin with that id; an id the catalogue does not know is ignored.
    void selectSkin(const QString& id);

    // The built-in skins, then the user's own.
    QList<PetSkin> skins() const;
    // The skin of that id, built in or the user's; null when there is none.
    const PetSkin* skin(const QString& id) const;
    // The skin worn now (the default's when the chosen one is gone).
    PetSkin currentSkin() const;
    QString userSkinsFolder() const { return m_userFolder; }
    // Reads the user's folder again now (also done when it changes).
    void reloadUserSkins();
    // The user's folder as last looked at: what was skipped there, and why.
    const UserSkinFolder* userSkinFolder() const { return m_userSkinFolder.get(); }
    static constexpr int kRescanIntervalMs = 1000;

    // The stored "petScale" within 0.5 to 3; 1 when it is missing or not a number.
    double petScale() const { return m_petScale; }
    // Kept within 0.5 to 3 and stored; a value that is not a number is ignored.
    void setPetScale(double scale);

    bool hidesInFullScreen() const { return m_hidesInFullScreen; }
    void setHidesInFullScreen(bool hides);

    bool naps() const { return m_naps; }
    void setNaps(bool naps);

    bool petHidden() const { return m_petHidden; }
    // `keep`: written to the settings (false: for this run only).
    void setPetHidden(bool hidden, bool keep = true);

Q_SIGNALS:
    void currentSkinIdChanged(const QString& id);
    void currentSkinImageNameChanged(const QString& imageName);
    // Every choice, also of the skin already worn.
    void skinDidChange(const kelpling::PetSkin& skin);
    void petScaleChanged(double scale);
    void hidesInFullScreenChanged(bool hides);
    void napsChanged(bool naps);
    void petHiddenChanged(bool hidden);
    // The user's skins changed (files added, changed or removed; a look at the folder that
    // finds them as they were says nothing).
    void skinsChanged();

private:
    // The folder changed: looked at again at once, or a second after the last look.
    void userFolderChanged();

    UserDefaults& m_defaults;
    QString m_currentSkinId;
    QString m_currentSkinImageName;
    double m_petScale = 1;
    bool m_hidesInFullScreen = false;
    bool m_naps = false;
    bool m_petHidden = false;
    QString m_userFolder;
    QList<PetSkin> m_userSkins;
    QFileSystemWatcher m_watcher;
    std::unique_ptr<UserSkinFolder> m_userSkinFolder;
    QTimer m_rescan;
    QElapsedTimer m_sinceScan;
};

} // namespace kelpling

Q_DECLARE_METATYPE(kelpling::PetSkin)
