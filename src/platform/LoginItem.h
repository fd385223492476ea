// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace kelpling {

// The desktop's list of programs started at login.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    // Adds this program; false (with `error` set) when it could not.
    virtual bool registerItem(QString* error = nullptr) = 0;
    // Removes this program; removing what is not there succeeds.
    virtual bool unregisterItem(QString* error = nullptr) = 0;
};

} // namespace kelpling
