// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace kelpling {

// The program's artwork (skins, their previews, icons) is compiled into this library under
// ":/images/".

// Path of a named image resource ("pet_skin_3" -> ":/images/pet_skin_3.svg").
QString imageResourcePath(const QString& imageName);

} // namespace kelpling
