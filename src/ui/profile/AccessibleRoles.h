// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace kelpling {

// Tells assistive technologies what the program's own widgets are, where Qt's generic
// answers mislead: the profile center's tabs are page tabs whose activation selects them
// (not check boxes whose toggle changes nothing), a skin card is a radio button whose
// activation applies the skin, the program's own windows are windows named by their
// titles (not fillers), and drawn pieces that name a role of their own (setAccessibleRole,
// ui/common/AccessibleRole.h) have it. Installed once, before the first window.
void installAccessibleRoles();

} // namespace kelpling
