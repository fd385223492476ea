// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAccessible>
#include <QWidget>

namespace kelpling {

// The role a drawn widget gives assistive technologies (a heading, a label, a chart) instead
// of Qt's generic filler; its name is its accessible name. The profile center's accessibility
// factory (installAccessibleRoles) reads it.
inline constexpr const char* kAccessibleRoleProperty = "kelpling_accessibleRole";

inline void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    widget->setProperty(kAccessibleRoleProperty, int(role));
}

} // namespace kelpling
