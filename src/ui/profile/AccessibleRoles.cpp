// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/profile/AccessibleRoles.h"

#include "pet/FloatingPetView.h"
#include "text/Texts.h"
#include "ui/common/AccessibleRole.h"
#include "ui/common/Popover.h"
#include "ui/profile/ProfileCenterView.h"
#include "ui/profile/SkinsView.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace kelpling {
namespace {

// A button whose activation is a click: a tab selects itself, a skin card applies its skin.
// Checked or selected as the view says; no toggle of its own.
class ActivatedButton : public QAccessibleWidget {
public:
    ActivatedButton(QAbstractButton* button, QAccessible::Role role)
        : QAccessibleWidget(button, role) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? button()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (role() == QAccessible::PageTab) {
            s.selectable = true;
            s.selected = button()->isChecked();
        } else {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() || name == QAccessibleActionInterface::toggleAction())
            button()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// One of the program's windows: a window named by its title (or accessible name).
class NamedWindow : public QAccessibleWidget {
public:
    explicit NamedWindow(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            if (const QString name = widget()->accessibleName(); !name.isEmpty())
                return name;
            if (const QString title = widget()->windowTitle(); !title.isEmpty())
                return title;
            // A popover without a title of its own is named by what it shows (a day's
            // popover by its day).
            if (auto* popover = qobject_cast<Popover*>(widget());
                popover && popover->contentWidget())
                return popover->contentWidget()->accessibleName();
            return {};
        }
        return QAccessibleWidget::text(t);
    }
};

// The pet's window: a window named like the program, whose one action shows today's counts
// in the popover, with the keyboard (the pet itself never takes the focus).
class PetWindow : public NamedWindow {
public:
    using NamedWindow::NamedWindow;
    QStringList actionNames() const override { return {showCountsAction()}; }
    QString localizedActionName(const QString& name) const override {
        return name == showCountsAction() ? text::get(text::Key::show_todays_counts)
                                          : NamedWindow::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override {
        return localizedActionName(name);
    }
    void doAction(const QString& name) override {
        if (name != showCountsAction())
            return;
        if (auto* pet = widget()->findChild<FloatingPetView*>())
            pet->showCounts();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    static QString showCountsAction() { return QStringLiteral("Show Today's Counts"); }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* tab = qobject_cast<TabButton*>(widget))
        return new ActivatedButton(tab, QAccessible::PageTab);
    if (auto* card = qobject_cast<SkinCardView*>(widget))
        return new ActivatedButton(card, QAccessible::RadioButton);
    if (widget->isWindow() && widget->objectName() == QLatin1String("KelplingFloatingWindow"))
        return new PetWindow(widget);
    if (qobject_cast<ProfileCenterView*>(widget) || qobject_cast<Popover*>(widget))
        return widget->isWindow() ? new NamedWindow(widget) : nullptr;
    const QVariant role = widget->property(kAccessibleRoleProperty);
    if (role.isValid())
        return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    return nullptr;
}

} // namespace

void installAccessibleRoles() {
    static bool installed = false;
    if (!std::exchange(installed, true))
        QAccessible::installFactory(factory);
}

} // namespace kelpling
