// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QApplication;

namespace kelpling {

// The program's icon is for the windows with a frame (the profile center, alerts); the pet
// and its popover stay out of task bars and pagers, and until then carry Qt's plain default.
// It is drawn from its artwork when the first such window shows, before that window is
// mapped, so that a pet at rest has not paid for rendering it at every size the window system
// asks for.
void setApplicationIconAtFirstFramedWindow(QApplication& app);

} // namespace kelpling
