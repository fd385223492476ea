// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "pet/SkinManager.h"
#include "style/Metrics.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace kelpling {

class BundleInfo;
class Desktop;
class UpdateService;
class UserDefaults;
struct ManualCheckResult;

// An adaptive grid's columns: as many columns of `minimum` to `maximum` points as fit,
// `spacing` apart, sharing the width.
struct GridColumns {
    int count = 1;
    double width = 0;
};
GridColumns adaptiveColumns(double width, double minimum = style::metrics::skins::columnMinimum,
                            double maximum = style::metrics::skins::columnMaximum,
                            double spacing = style::metrics::skins::gridSpacing);

// The running version for the footer: CFBundleShortVersionString, or "1.0.0".
QString appVersionString(const BundleInfo& bundle);

// Shows the outcome of a manual update check: up to date, an update of `appName` (download
// or cancel), or the failure.
void showManualCheckResult(Desktop& desktop, const QString& appName,
                           const ManualCheckResult& result);

// One skin's circular preview; the chosen one carries an accent ring and glow.
class SkinCardView : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kImage = style::metrics::skins::image;
    static constexpr int kInset = style::metrics::skins::cardInset;
    static constexpr int kSize = kImage + 2 * kInset;

    SkinCardView(const PetSkin& skin, QWidget* parent = nullptr);
    const PetSkin& skin() const { return m_skin; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The selection is the skin manager's: a click never toggles it.
    void nextCheckState() override {}

private:
    // The picture in the circle, drawn once for each pixel ratio.
    const QImage& picture(qreal dpr);

    PetSkin m_skin;
    bool m_selected = false;
    QImage m_picture;
};

// The skins tab: the catalogue as a scrolling grid of cards (a tap chooses), and a footer
// with the version, a manual update check and the feedback address. (The pet's own settings
// live in the settings tab.)
class SkinsView : public QWidget {
    Q_OBJECT
public:
    SkinsView(SkinManager& skins, std::shared_ptr<UpdateService> updateService, Desktop& desktop,
              UserDefaults& defaults, const BundleInfo& bundle, QWidget* parent = nullptr);
    ~SkinsView() override;

    const QList<SkinCardView*>& cards() const { return m_cards; }
    bool isCheckingUpdate() const { return m_isCheckingUpdate; }
    QPushButton* checkButton() const { return m_checkButton; }
    QString versionText() const;
    QString feedbackText() const;
    GridColumns columns() const { return m_columns; }

    // The check button's action: a manual check whose outcome is shown in an alert.
    void checkForUpdates();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutGrid();
    // Moves the focus from card `index` by an arrow key; false for any other key.
    bool moveFocusFrom(qsizetype index, int key);
    void finishCheck();
    void refreshSelection();
    void applyColors();

    SkinManager& m_skins;
    std::shared_ptr<UpdateService> m_updateService;
    Desktop& m_desktop;
    QString m_appName;
    QScrollArea* m_scroll;
    QWidget* m_grid;
    QList<SkinCardView*> m_cards;
    QLabel* m_version;
    QPushButton* m_checkButton;
    QLabel* m_feedback;
    void makeCards();
    bool m_isCheckingUpdate = false;
    GridColumns m_columns;
};

} // namespace kelpling
