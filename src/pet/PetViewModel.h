// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Timers.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>

namespace kelpling {

class Clock;
class GlobalEventMonitor;
class UnifiedDataManager;

// A linear gradient in unit coordinates of the painted area: (0,0) top-leading,
// (1,1) bottom-trailing; colours spread evenly from start to end.
struct LinearGradient {
    QList<QColor> colors;
    QPointF start;
    QPointF end;
    bool operator==(const LinearGradient&) const = default;
};

// The time-of-day gradient for a local hour (0 to 23).
LinearGradient gradientForHour(int hour);

// `scrollRotation` reduced modulo 360 with fmod: keeps the sign, strictly within ±360.
double wheelRotationFor(double scrollRotation);

// Everything the floating pet shows, gathered into one observable object: the pointer and
// window positions and the wheel angle (from the event monitor), today's three counters
// (from the store) and a time-of-day gradient refreshed every 60 s.
//
// With naps on, the pet falls asleep after 10 minutes without counted input (a count that
// grows) and wakes at the first one. One single-shot timer watches for the nap: armed at the
// first input after it was idle and, when it fires early because inputs came meanwhile, armed
// again for the rest of the 10 minutes; nothing runs while the pet sleeps.
class PetViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::minutes kNapAfter{10};

    PetViewModel(GlobalEventMonitor& eventMonitor, UnifiedDataManager& dataManager,
                 const Clock& clock, Timers& timers, QObject* parent = nullptr);
    ~PetViewModel() override;

    QPointF mousePosition() const { return m_mousePosition; }
    QPointF windowPosition() const { return m_windowPosition; }
    // False while the pointer's place is unknown: the pupils look straight ahead.
    bool pointerKnown() const { return m_pointerKnown; }
    const LinearGradient& timeBasedGradient() const { return m_timeBasedGradient; }
    double wheelRotation() const { return m_wheelRotation; }
    qint64 keystrokes() const { return m_keystrokes; }
    double mouseDistance() const { return m_mouseDistance; }
    qint64 scrollLaps() const { return m_scrollLaps; }
    qint64 mouseClicks() const { return m_mouseClicks; }

    void updateGradient();

    // Naps on or off (off at first); switched on, the 10 minutes count from now.
    void setNaps(bool naps);
    bool naps() const { return m_naps; }
    bool asleep() const { return m_asleep; }

Q_SIGNALS:
    // Any published value changed; the owning view redraws.
    void changed();
    void countersChanged();

private:
    void setupBindings();
    // A count grew: the user is there.
    void input();
    void armNap(qint64 delayMs);
    void napCheck();

    GlobalEventMonitor& m_eventMonitor;
    UnifiedDataManager& m_dataManager;
    const Clock& m_clock;
    Timers& m_timers;

    QPointF m_mousePosition;
    QPointF m_windowPosition;
    bool m_pointerKnown = true;
    LinearGradient m_timeBasedGradient;
    double m_wheelRotation = 0;
    qint64 m_keystrokes = 0;
    double m_mouseDistance = 0;
    qint64 m_scrollLaps = 0;
    qint64 m_mouseClicks = 0;
    RepeatingTimerPtr m_gradientTimer;
    bool m_naps = false;
    bool m_asleep = false;
    bool m_napArmed = false;
    quint64 m_napGeneration = 0;
    qint64 m_lastInput = 0; // ms since the epoch
};

} // namespace kelpling
