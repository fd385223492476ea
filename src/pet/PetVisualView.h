// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "pet/PetViewModel.h"
#include "pet/SkinImageCache.h"
#include "style/Metrics.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace kelpling {

struct PetSkin;
struct UserSkinArt;

class SkinManager;

// The pet's tracking offset: a fixed 1.5-point shift of the pupils towards the pointer once
// it is 45 points or more from the tracking centre (45, 45 inside the window), else none;
// for a pet drawn at `scale`, the centre and the distance scale with it (the shift is in the
// pet's own points, which the drawing scales).
// `mousePosition` is global with y upwards; `windowPosition` top-down; no screen, no shift.
QPointF eyeOffset(QPointF mousePosition, QPointF windowPosition,
                  std::optional<double> mainScreenHeight, double scale = 1);

// Draws the pet: the chosen skin with a soft shadow and two pupils that look towards the
// pointer, plus the eye debug mode (D toggles, Tab picks an eye, arrows move it by 0.5).
class PetVisualView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kAreaSize = style::metrics::pet::areaSize;
    static constexpr double kImageSize = style::metrics::pet::imageSize;
    static constexpr double kPupilDiameter = style::metrics::pet::pupilDiameter;

    // `imageCache` keeps the finished skin images for later starts (none by default).
    explicit PetVisualView(SkinManager& skins, SkinImageCache imageCache = {},
                           QWidget* parent = nullptr);

    // Inputs, set by the owner on every change of the view model.
    void setInputs(QPointF mousePosition, QPointF windowPosition,
                   const LinearGradient& backgroundColor, double rotationAngle);

    // While the pointer's place is unknown the pupils look straight ahead.
    void setPointerKnown(bool known);

    // Asleep, the pet's eyes are closed and a small "z" floats at its top right (drawn, never
    // animated: a sleeping pet costs nothing).
    void setAsleep(bool asleep);
    bool asleep() const { return m_asleep; }
    // Tired (a rest is due), the eyes are half closed: each pupil's upper half is gone under a
    // straight lid. Asleep wins over tired.
    void setTired(bool tired);
    bool tired() const { return m_tired; }

    // The main screen's height; the default asks the primary screen.
    void setScreenHeightProvider(std::function<std::optional<double>()> provider);

    QPointF eyeOffset() const;

    // The pet's settings it is drawn by.
    SkinManager& skins() const { return m_skins; }

    // The pet's size (SkinManager::petScale): everything is drawn that much larger, the
    // skin rendered afresh for it, never stretched.
    void setScale(double scale);
    double scale() const { return m_scale; }

    // Debug keys: Qt::Key_D, Qt::Key_Tab and the arrow keys.
    void handleKeyDown(int qtKey);

    bool debugMode() const { return m_debugMode; }
    QString selectedEye() const { return m_selectedEye; }
    QPointF leftEye() const { return {m_leftEyeX, m_leftEyeY}; }
    QPointF rightEye() const { return {m_rightEyeX, m_rightEyeY}; }
    QString currentSkinImage() const { return m_currentSkinImage; }
    // The debug panel's rows as drawn (tests read them).
    QStringList debugPanelRows() const;

    // Draws the 90 x 90 area (and the panel), times the scale, centred at `centre`.
    void paintPet(QPainter& painter, QPointF centre);

    // The part of the view the pet covers (drawn at least half opaque), in the view's
    // coordinates: the shape of a window that nothing composites.
    QRegion opaqueRegion();

Q_SIGNALS:
    // The pet wears another skin, or is drawn at another size.
    void skinImageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QImage& skinImage(qreal dpr);
    // Takes the skin's picture and, where it has them, its eyes.
    void wear(const PetSkin& skin);
    void paintDebugPanel(QPainter& painter, QPointF centre);
    void paintNap(QPainter& painter, QPointF centre);

    SkinManager& m_skins;
    SkinImageCache m_imageCache;
    std::function<std::optional<double>()> m_screenHeight;

    QPointF m_mousePosition;
    QPointF m_windowPosition;
    LinearGradient m_backgroundColor;
    double m_rotationAngle = 0;
    bool m_pointerKnown = true;
    bool m_drawsPupils = true;
    bool m_asleep = false;
    bool m_tired = false;
    double m_scale = 1;

    bool m_debugMode = false;
    double m_leftEyeX = -4.5, m_leftEyeY = 4.0;
    double m_rightEyeX = 4.5, m_rightEyeY = 4.0;
    QString m_selectedEye = QStringLiteral("left");
    QString m_currentSkinImage = QStringLiteral("pet_base");
    // A skin of the user's own: what was read of its file (the file is never read here).
    std::shared_ptr<const UserSkinArt> m_currentArt;
    bool m_appeared = false;

    // The skin and its blurred shadow, rendered once per image and pixel ratio.
    QString m_cachedName;
    qreal m_cachedDpr = 0;
    QImage m_cachedImage;
};

} // namespace kelpling
