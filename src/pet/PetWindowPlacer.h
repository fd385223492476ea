// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "pet/PetPlacement.h"
#include "platform/ScreenLayout.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

class QScreen;

namespace kelpling {

class Desktop;
class WindowSystem;

// Keeps the pet's window where PetPlacement says: home at the start, and again after every
// change of the monitors or of their usable areas (Qt's screen signals, the window system's own
// word on the desktop's size and work area), after every drag and after every move the window
// manager makes of its own accord. It only applies the model's answers.
//
// A drag is a press on the pet followed by moves of its window (made by the window manager or
// by the pet's view itself); it ends at the release. A window manager's move keeps the release
// to itself: that drag ends once the window has been still for a moment and the window system
// says the button is up (where it does not tell, once the window has been still).
class PetWindowPlacer : public QObject {
    Q_OBJECT
public:
    // `content` is the widget inside `window` that takes the presses. `margin` answers the
    // distance from the corner of the pet's home (it grows with the pet's size).
    PetWindowPlacer(QWidget* window, QWidget* content, const Desktop& desktop,
                    WindowSystem& windows, std::function<int()> margin, QObject* parent = nullptr);

    // The monitors as they are now, cut to the part of the desktop that is really there.
    ScreenLayout layout() const;
    // Puts the window at home; before it is shown.
    void launch();
    // The pet is drawn at a new size.
    void resize(const QSize& size);
    const PetPlacement& placement() const { return m_placement; }
    // Where the window system has the pet's window now.
    QRect petRect() const;

    // How long the window must be still before a drag the window manager carried out counts as
    // ended (when the button is up; asked again after as long while it is down), and how long
    // after a change of the monitors the pet is placed (changes come in bursts).
    static constexpr int kDragSettleMs = 400;
    static constexpr int kChangeSettleMs = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchScreen(QScreen* screen);
    void layoutChanged();
    void settle();
    void finishDrag();
    void apply(const QRect& place, const char* why);

    QPointer<QWidget> m_window;
    const Desktop& m_desktop;
    WindowSystem& m_windows;
    std::function<int()> m_margin;
    PetPlacement m_placement;
    QTimer m_settle;
    bool m_pressed = false;  // the button is down on the pet (as far as we know)
    bool m_dragging = false; // the window moved since the press
    bool m_selfDrag = false; // the pet's view moves the window (it sees the release)
    QElapsedTimer m_sincePress;
    QRect m_applied;       // the last place this object set
    int m_corrections = 0; // moves made back since the last change of the monitors
};

} // namespace kelpling
