#pragma once

#include "platform/Platform.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

namespace kelpling {

class UserDefaults;

// One of the twelve skins the pet can wear.
struct PetSkin {
    QString id;               // "skin_1" ... "skin_12"
    QString name;             // localized display name
    QString imageName;        // "pet_skin_N": the pet wearing it
    QString previewImageName; // "skin_N_preview": its card in the skins tab

    bool operator==(const PetSkin& other) const { return id == other.id; }

    QJsonObject toJson() const;
    static std::optional<PetSkin> fromJson(const QJsonObject& object);
};

// The catalogue, in display order; built on first use.
const QList<PetSkin>& allSkins();
const PetSkin* findSkin(const QString& id);

// Path of a named image resource ("pet_skin_3" -> ":/images/pet_skin_3.svg").
QString imageResourcePath(const QString& imageName);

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

    explicit SkinManager(UserDefaults& defaults, QObject* parent = nullptr);
    static SkinManager& shared();

    QString currentSkinId() const { return m_currentSkinId; }
    QString currentSkinImageName() const { return m_currentSkinImageName; }

    // Chooses the skin with that id; an id the catalogue does not know is ignored.
    void selectSkin(const QString& id);

    // The stored "petScale" within 0.5 to 3; 1 when it is missing or not a number.
    double petScale() const { return m_petScale; }
    // Kept within 0.5 to 3 and stored; a value that is not a number is ignored.
    void setPetScale(double scale);

    bool hidesInFullScreen() const { return m_hidesInFullScreen; }
    void setHidesInFullScreen(bool hides);

Q_SIGNALS:
    void currentSkinIdChanged(const QString& id);
    void currentSkinImageNameChanged(const QString& imageName);
    // Every choice, also of the skin already worn.
    void skinDidChange(const kelpling::PetSkin& skin);
    void petScaleChanged(double scale);
    void hidesInFullScreenChanged(bool hides);

private:
    UserDefaults& m_defaults;
    QString m_currentSkinId;
    QString m_currentSkinImageName;
    double m_petScale = 1;
    bool m_hidesInFullScreen = false;
};

} // namespace kelpling

Q_DECLARE_METATYPE(kelpling::PetSkin)
