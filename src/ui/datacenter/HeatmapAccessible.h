// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace kelpling {

// Makes screen readers see the heatmap as a list with one item per day of the shown year,
// each named with its date and counts. Installed once, before the first heatmap is made.
void installHeatmapAccessibility();

} // namespace kelpling
