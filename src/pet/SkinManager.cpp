#include "pet/SkinManager.h"

#include "platform/UserDefaults.h"
#include "text/Texts.h"

#include <algorithm>
#include <cmath>

namespace kelpling {

QJsonObject PetSkin::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("imageName"), imageName},
                       {QStringLiteral("previewImageName"), previewImageName}};
}

std::optional<PetSkin> PetSkin::fromJson(const QJsonObject& o) {
    const char* keys[] = {"id", "name", "imageName", "previewImageName"};
    for (const char* k : keys)
        if (!o.value(QLatin1String(k)).isString())
            return std::nullopt;
    return PetSkin{o.value(QLatin1String("id")).toString(),
                   o.value(QLatin1String("name")).toString(),
                   o.value(QLatin1String("imageName")).toString(),
                   o.value(QLatin1String("previewImageName")).toString()};
}

const QList<PetSkin>& allSkins() {
    static const QList<PetSkin> skins = [] {
        using text::Key;
        const Key names[] = {Key::sunshine_yellow, Key::sunset_orange, Key::cherry_pink,
                             Key::dream_purple,    Key::fresh_green,   Key::ocean_blue,
                             Key::skin_7,          Key::skin_8,        Key::skin_9,
                             Key::skin_10,         Key::skin_11,       Key::skin_12};
        QList<PetSkin> list;
        for (int n = 1; n <= 12; ++n)
            list.append(PetSkin{QStringLiteral("skin_%1").arg(n), text::get(names[n - 1]),
                                QStringLiteral("pet_skin_%1").arg(n),
                                QStringLiteral("skin_%1_preview").arg(n)});
        return list;
    }();
    return skins;
}

const PetSkin* findSkin(const QString& id) {
    for (const PetSkin& s : allSkins())
        if (s.id == id)
            return &s;
    return nullptr;
}

QString imageResourcePath(const QString& imageName) {
    return QStringLiteral(":/images/") + imageName + QStringLiteral(".svg");
}

SkinManager::SkinManager(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    const QVariant stored = m_defaults.value(currentSkinKey);
    m_currentSkinId = stored.isValid() ? stored.toString() : defaultSkinId;
    const PetSkin* skin = findSkin(m_currentSkinId);
    m_currentSkinImageName = skin ? skin->imageName : defaultImageName;
    bool ok = false;
    const double scale = m_defaults.value(petScaleKey).toDouble(&ok);
    if (ok && std::isfinite(scale))
        m_petScale = std::clamp(scale, minimumPetScale, maximumPetScale);
    m_hidesInFullScreen = m_defaults.boolValue(hideInFullScreenKey, false);
}

void SkinManager::setHidesInFullScreen(bool hides) {
    m_defaults.setValue(hideInFullScreenKey, hides);
    if (hides == m_hidesInFullScreen)
        return;
    m_hidesInFullScreen = hides;
    Q_EMIT hidesInFullScreenChanged(hides);
}

void SkinManager::setPetScale(double scale) {
    if (!std::isfinite(scale))
        return;
    scale = std::clamp(scale, minimumPetScale, maximumPetScale);
    m_defaults.setValue(petScaleKey, scale);
    if (qFuzzyCompare(scale, m_petScale))
        return;
    m_petScale = scale;
    Q_EMIT petScaleChanged(scale);
}

SkinManager& SkinManager::shared() {
    static auto* manager = new SkinManager(*Platform::current().defaults);
    return *manager;
}

void SkinManager::selectSkin(const QString& id) {
    const PetSkin* skin = findSkin(id);
    if (!skin)
        return;
    m_currentSkinId = skin->id;
    Q_EMIT currentSkinIdChanged(m_currentSkinId);
    m_currentSkinImageName = skin->imageName;
    Q_EMIT currentSkinImageNameChanged(m_currentSkinImageName);
    m_defaults.setValue(currentSkinKey, skin->id);
    Q_EMIT skinDidChange(*skin);
}

} // namespace kelpling
