// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/RestSettingsControls.h"

#include "app/RestReminder.h"
#include "base/UserDefaults.h"
#include "style/Theme.h"
#include "text/Texts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kelpling {

// Builds one check box and two minute boxes from a single reading of the stored settings, then
// carries the user's changes back. Any change goes through store(), which writes all three values,
// syncs them and then calls the callback. The signals are connected only after the widgets hold
// their first values, so building the panel neither writes settings nor calls back. The defaults
// are held by reference and must outlive this widget.
RestSettingsControls::RestSettingsControls(UserDefaults& defaults, std::function<void()> changed,
                                           QWidget* parent)
    : QWidget(parent), m_defaults(defaults), m_changed(std::move(changed)) {
    const RestSettings current = RestSettings::read(defaults);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_enabled = new QCheckBox(text::get(text::Key::rest_switch), this);
    m_enabled->setFont(uiFont(12));
    m_enabled->setChecked(current.enabled);
    column->addWidget(m_enabled);

    // Makes one captioned row, adds it to the column and returns its box, so both minute settings
    // look and behave alike and the caller keeps the pointer.
    const auto minutesRow = [this, column](text::Key label, int minimum, int maximum, int value) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(24, 0, 0, 0); // under the switch's text
        auto* caption = new QLabel(text::get(label), this);
        caption->setFont(uiFont(12));
        auto* choice = new QSpinBox(this);
        choice->setFont(uiFont(12));
        // The range goes first: a new QSpinBox allows 0 to 99, so setting 120 before widening it
        // would leave 99.
        choice->setRange(minimum, maximum);
        choice->setValue(value);
        // A number typed is taken when it is whole (Return, leaving the box), not digit by
        // digit: "45" typed over "50" would pass through 4 minutes.
        choice->setKeyboardTracking(false);
        choice->setAccessibleName(text::get(label));
        caption->setBuddy(choice);
        row->addWidget(caption);
        row->addWidget(choice);
        row->addStretch(1);
        column->addLayout(row);
        return choice;
    };
    m_every = minutesRow(text::Key::rest_every_label, RestSettings::minimumEvery,
                         RestSettings::maximumEvery, current.everyMinutes);
    m_rest = minutesRow(text::Key::rest_minutes_label, RestSettings::minimumRest,
                        RestSettings::maximumRest, current.restMinutes);
    // Set by hand here because toggled is not connected yet and would not fire for a switch that
    // starts off.
    m_every->setEnabled(current.enabled);
    m_rest->setEnabled(current.enabled);

    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_every->setEnabled(on);
        m_rest->setEnabled(on);
        store();
    });
    connect(m_every, &QSpinBox::valueChanged, this, [this] { store(); });
    connect(m_rest, &QSpinBox::valueChanged, this, [this] { store(); });
}

QList<QWidget*> RestSettingsControls::focusOrder() const {
    return {m_enabled, m_every, m_rest};
}

void RestSettingsControls::store() {
    // All three are written whichever one changed. Disabled boxes keep their numbers, so switching
    // off and on again loses no minutes.
    m_defaults.setValue(RestSettings::enabledKey, m_enabled->isChecked());
    m_defaults.setValue(RestSettings::everyMinutesKey, m_every->value());
    m_defaults.setValue(RestSettings::restMinutesKey, m_rest->value());
    m_defaults.sync();
    // Called after the writes, so a listener that reads the settings again finds the new values.
    // An empty function would throw if called.
    if (m_changed)
        m_changed();
}

} // namespace kelpling
