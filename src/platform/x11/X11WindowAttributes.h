#pragma once

class QWidget;

namespace kelpling {

// Asks the window manager to show the window on every virtual desktop, keep it above
// other windows and leave it out of the task bar and pager. Call before the window is
// shown; does nothing when the program does not run on X11.
void makeFloatingOnAllDesktops(QWidget* window);

} // namespace kelpling
