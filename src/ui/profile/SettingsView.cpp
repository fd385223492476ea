// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/profile/SettingsView.h"

#include "base/SettingsCheck.h"
#include "base/UserDefaults.h"
#include "pet/SkinManager.h"
#include "services/LaunchAtLoginManager.h"
#include "style/Fonts.h"
#include "style/Metrics.h"
#include "style/Theme.h"
#include "text/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kelpling {

namespace metrics = style::metrics;

// Builds the settings tab as one column: the pet's controls, the skins folder, the program's
// switches and an optional quit button. The switches and the size list start from the state of the
// objects they drive and write a user's change straight back, so there is no apply step. Those
// objects are captured by reference or pointer and must outlive the controls. The owner adds
// further widgets through addPetSetting, which builds on the column and the naps switch made here.
// followAppearance gets applyColors last, once the labels it colours exist.
SettingsView::SettingsView(SkinManager& skins, UserDefaults& defaults,
                           LaunchAtLoginManager* launchAtLogin,
                           std::function<void(const QString& folder)> openFolder,
                           std::function<void()> quit, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    m_column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::settings::spacing);
    const auto heading = [this, column](text::Key key) {
        auto* label = new QLabel(text::get(key), this);
        label->setFont(uiFont(style::font::settingsHeading));
        // applyColors goes through this list, so a heading created any other way would keep its
        // default colour.
        m_headings << label;
        column->addWidget(label);
    };

    // The pet.
    heading(text::Key::tab_settings_pet);
    auto* sizeRow = new QHBoxLayout;
    auto* sizeLabel = new QLabel(text::get(text::Key::pet_size), this);
    sizeLabel->setFont(uiFont(style::font::settingsControl));
    m_size = new QComboBox(this);
    m_size->setFont(uiFont(style::font::settingsControl));
    // Each entry carries its scale as item data, and the handler reads that, never the rounded
    // text: 0.75 is shown as "75 %".
    for (const double scale : {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0})
        m_size->addItem(QStringLiteral("%1 %").arg(qRound(scale * 100)), scale);
    const double current = skins.petScale();
    // A stored scale need not be one of the entries, so the closest is shown. For 1.1 the
    // distances to 1.0 and 1.25 are 0.1 and 0.15, which selects 100 %. The strict comparison keeps
    // the smaller entry on a tie: 0.625 shows 50 %.
    int nearest = 0;
    for (int i = 1; i < m_size->count(); ++i)
        if (std::abs(m_size->itemData(i).toDouble() - current) <
            std::abs(m_size->itemData(nearest).toDouble() - current))
            nearest = i;
    m_size->setCurrentIndex(nearest);
    sizeLabel->setBuddy(m_size);
    m_size->setAccessibleName(text::get(text::Key::pet_size));
    // activated fires only for a user's choice, not for setCurrentIndex, so displaying the nearest
    // entry does not overwrite a scale in between.
    connect(m_size, &QComboBox::activated, this,
            [this, &skins](int index) { skins.setPetScale(m_size->itemData(index).toDouble()); });
    sizeRow->addWidget(sizeLabel);
    sizeRow->addWidget(m_size);
    sizeRow->addStretch(1);
    column->addLayout(sizeRow);

    m_hideInFullScreen = new QCheckBox(text::get(text::Key::hide_in_full_screen), this);
    m_hideInFullScreen->setFont(uiFont(style::font::settingsControl));
    m_hideInFullScreen->setChecked(skins.hidesInFullScreen());
    // Connected after setChecked, so that showing the stored value does not write it back. The
    // other switches keep this order too.
    connect(m_hideInFullScreen, &QCheckBox::toggled, this,
            [&skins](bool on) { skins.setHidesInFullScreen(on); });
    column->addWidget(m_hideInFullScreen);

    m_naps = new QCheckBox(text::get(text::Key::pet_naps), this);
    m_naps->setFont(uiFont(12));
    m_naps->setChecked(skins.naps());
    connect(m_naps, &QCheckBox::toggled, this, [&skins](bool on) { skins.setNaps(on); });
    column->addWidget(m_naps);

    // The user's own skins: the folder they are read from.
    m_openFolder = new QPushButton(text::get(text::Key::open_skins_folder), this);
    m_openFolder->setFont(uiFont(style::font::settingsControl));
    connect(m_openFolder, &QPushButton::clicked, this,
            [&skins, openFolder = std::move(openFolder)] {
                // Asked for at each click rather than remembered; an empty path means there is
                // nothing to open.
                const QString folder = skins.userSkinsFolder();
                if (folder.isEmpty())
                    return;
                // The folder must exist before it is reloaded and opened. mkpath creates missing
                // parents as well and accepts a folder that is already there.
                QDir().mkpath(folder);
                skins.reloadUserSkins(); // watched from now on
                if (openFolder)
                    openFolder(folder);
            });
    m_openFolder->setVisible(!skins.userSkinsFolder().isEmpty());
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_openFolder);
    folderRow->addStretch(1);
    column->addLayout(folderRow);

    // The program.
    heading(text::Key::tab_settings_program);
    // Without a manager m_launchAtLogin stays null, and so does what launchAtLoginSwitch returns.
    if (launchAtLogin) {
        m_launchAtLogin = new QCheckBox(text::get(text::Key::launch_at_login), this);
        m_launchAtLogin->setFont(uiFont(style::font::settingsControl));
        m_launchAtLogin->setChecked(launchAtLogin->isEnabled());
        connect(m_launchAtLogin, &QCheckBox::toggled, this, [launchAtLogin](bool on) {
            // Stops the echo of the connection below: a change in the manager sets the check box,
            // whose toggled signal arrives here with a value that isEnabled already has.
            if (on == launchAtLogin->isEnabled())
                return;
            launchAtLogin->setIsEnabled(on);
            launchAtLogin->setLaunchAtLogin(on);
        });
        // The switch follows the setting, wherever it changed (the pet's popover, a failure).
        connect(launchAtLogin, &LaunchAtLoginManager::isEnabledChanged, m_launchAtLogin,
                &QCheckBox::setChecked);
        column->addWidget(m_launchAtLogin);
    }
    // The heartbeat, told and switchable: on as it starts, off for good once switched off.
    m_heartbeat = new QCheckBox(text::get(text::Key::heartbeat_switch), this);
    m_heartbeat->setFont(uiFont(style::font::settingsControl));
    // Read as the heartbeat reads it: a value that is neither true nor false is off.
    m_heartbeat->setChecked(
        settings::flag(defaults, QStringLiteral("analytics_enabled"), true).value);
    // The key is written only when the switch is toggled, so merely opening the tab leaves an
    // absent key absent.
    connect(m_heartbeat, &QCheckBox::toggled, this, [&defaults](bool on) {
        defaults.setValue(QStringLiteral("analytics_enabled"), on);
        defaults.sync();
    });
    column->addWidget(m_heartbeat);
    m_heartbeatNote = new QLabel(text::get(text::Key::heartbeat_explained), this);
    m_heartbeatNote->setFont(uiFont(style::font::settingsNote));
    m_heartbeatNote->setWordWrap(true);
    // By default QLabel guesses whether its text is rich; this shows it exactly as written.
    m_heartbeatNote->setTextFormat(Qt::PlainText);
    column->addWidget(m_heartbeatNote);
    // The handler calls quit without testing it, and calling an empty std::function throws, so the
    // button exists only when there is something to call.
    if (quit) {
        m_quit = new QPushButton(text::get(text::Key::quit), this);
        m_quit->setFont(uiFont(style::font::settingsControl));
        connect(m_quit, &QPushButton::clicked, this, [quit = std::move(quit)] { quit(); });
        auto* quitRow = new QHBoxLayout;
        quitRow->addWidget(m_quit);
        quitRow->addStretch(1);
        column->addLayout(quitRow);
    }
    // Takes up the spare height, which keeps the controls together at the top.
    column->addStretch(1);
    followAppearance(this, [this] { applyColors(); });
}

// Settings appear in the order of the calls: the first goes below the naps switch, the next below
// the first, and the skins folder button stays after them all.
void SettingsView::addPetSetting(QWidget* setting, const QList<QWidget*>& focusOrder) {
    QWidget* after = m_lastPetSetting ? m_lastPetSetting : m_naps;
    // Has to come first: stackUnder below works only between children of the same parent.
    setting->setParent(this);
    m_column->insertWidget(m_column->indexOf(after) + 1, setting);
    // Among the children, too, where it is shown: screen readers go through them in order.
    const QObjectList& children = this->children();
    // setParent put the widget at the end of the children. It is moved in front of the first
    // widget that follows `after`, so naps, folder, ..., setting becomes naps, setting, folder.
    // Children that are not widgets, such as layouts, are skipped.
    for (qsizetype i = children.indexOf(after) + 1; i < children.size(); ++i) {
        auto* next = qobject_cast<QWidget*>(children[i]);
        if (next && next != setting) {
            setting->stackUnder(next);
            // Needed for more than speed: stackUnder has just reordered the very list this loop
            // walks.
            break;
        }
    }
    // Continues the Tab chain from where the last call ended. For a and b it becomes naps, a, b,
    // and then whatever followed naps; an empty focusOrder leaves the chain as it was.
    QWidget* previous = m_lastFocus ? m_lastFocus : m_naps;
    for (QWidget* next : focusOrder) {
        setTabOrder(previous, next);
        previous = next;
    }
    // Both are plain pointers that the next call uses as its starting points, so these widgets
    // must stay alive as long as more settings may be added.
    m_lastPetSetting = setting;
    m_lastFocus = previous;
}

void SettingsView::applyColors() {
    const bool dark = isDarkAppearance(this);
    // Each label's own palette is copied and only WindowText, the role a label draws its text
    // with, is replaced, so its other colours remain.
    QPalette note = m_heartbeatNote->palette();
    note.setColor(QPalette::WindowText, namedColor(NamedColor::Secondary, dark));
    m_heartbeatNote->setPalette(note);
    for (QLabel* heading : m_headings) {
        QPalette p = heading->palette();
        p.setColor(QPalette::WindowText, namedColor(NamedColor::Primary, dark));
        heading->setPalette(p);
    }
}

} // namespace kelpling
