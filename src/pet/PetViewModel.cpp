// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pet/PetViewModel.h"

#include "data/UnifiedDataManager.h"
#include "input/GlobalEventMonitor.h"
#include "platform/Clock.h"
#include "style/Colors.h"
#include "style/Theme.h"

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace kelpling {

// Gathers the pointer, window, wheel and counter values into one object that emits changed() for
// its view, and decides when the pet naps. The bindings copy each source value into a member
// before emitting, so a listener that reads the getters sees the new state. Growing counters feed
// input(), which records the time and wakes the pet; armNap() and napCheck() then take turns until
// the idle time is long enough. The gradient is chosen by hour: 10:59 is still morning, 11:00 is
// day, and 18:00 to 5:59 is night.
LinearGradient gradientForHour(int hour) {
    const QPointF top(0.5, 0), bottom(0.5, 1);
    if (hour >= 6 && hour <= 10)
        return {
            {namedColor(NamedColor::Pink, false, 0.8), namedColor(NamedColor::Orange, false, 0.8)},
            QPointF(0, 0),
            QPointF(1, 1)};
    if (hour >= 11 && hour <= 17)
        return {
            {namedColor(NamedColor::Blue, false, 0.7), namedColor(NamedColor::Cyan, false, 0.7)},
            top,
            bottom};
    return {{style::color::nightSky(), namedColor(NamedColor::Purple, false, 0.8)}, top, bottom};
}

double wheelRotationFor(double scrollRotation) {
    // 725 gives 5 and -725 gives -5.
    return std::fmod(scrollRotation, 360.0);
}

PetViewModel::PetViewModel(GlobalEventMonitor& eventMonitor, UnifiedDataManager& dataManager,
                           const Clock& clock, Timers& timers, QObject* parent)
    : QObject(parent), m_eventMonitor(eventMonitor), m_dataManager(dataManager), m_clock(clock),
      m_timers(timers), m_timeBasedGradient{{namedColor(NamedColor::Blue, false),
                                             namedColor(NamedColor::Cyan, false)},
                                            QPointF(0, 0),
                                            QPointF(1, 1)} {
    // The bindings and the first gradient are in place before the constructor returns, so the
    // owner can read finished values without waiting for a signal.
    setupBindings();
    updateGradient();
    m_gradientTimer = timers.every(60s, this, [this] { updateGradient(); });
}

PetViewModel::~PetViewModel() = default;

void PetViewModel::setupBindings() {
    // Each binding copies the current value now and every new value synchronously; the
    // connections end with this object.
    m_mousePosition = m_eventMonitor.mousePosition();
    connect(&m_eventMonitor, &GlobalEventMonitor::mousePositionChanged, this, [this](QPointF p) {
        m_mousePosition = p;
        Q_EMIT changed();
    });
    m_pointerKnown = m_eventMonitor.pointerKnown();
    connect(&m_eventMonitor, &GlobalEventMonitor::pointerKnownChanged, this, [this](bool known) {
        m_pointerKnown = known;
        Q_EMIT changed();
    });
    m_windowPosition = m_eventMonitor.windowPosition();
    connect(&m_eventMonitor, &GlobalEventMonitor::windowPositionChanged, this, [this](QPointF p) {
        m_windowPosition = p;
        Q_EMIT changed();
    });
    m_wheelRotation = wheelRotationFor(m_eventMonitor.scrollRotation());
    connect(&m_eventMonitor, &GlobalEventMonitor::scrollRotationChanged, this, [this](double r) {
        m_wheelRotation = wheelRotationFor(r);
        Q_EMIT changed();
    });
    m_keystrokes = m_dataManager.todayKeystrokes();
    connect(&m_dataManager, &UnifiedDataManager::todayKeystrokesChanged, this, [this](qint64 v) {
        // Compared before the member is overwritten, since a count that falls, such as one
        // starting again at zero, is no sign of the user. The new value is stored before input()
        // runs because waking emits changed(), and listeners must not read the old count then.
        const bool grew = v > m_keystrokes;
        m_keystrokes = v;
        if (grew)
            input();
        Q_EMIT countersChanged();
        Q_EMIT changed();
    });
    m_mouseDistance = m_dataManager.todayMouseDistance();
    connect(&m_dataManager, &UnifiedDataManager::todayMouseDistanceChanged, this, [this](double v) {
        const bool grew = v > m_mouseDistance;
        m_mouseDistance = v;
        if (grew)
            input();
        Q_EMIT countersChanged();
        Q_EMIT changed();
    });
    m_scrollLaps = m_dataManager.todayScrollLaps();
    connect(&m_dataManager, &UnifiedDataManager::todayScrollLapsChanged, this, [this](qint64 v) {
        const bool grew = v > m_scrollLaps;
        m_scrollLaps = v;
        if (grew)
            input();
        Q_EMIT countersChanged();
        Q_EMIT changed();
    });
    m_mouseClicks = m_dataManager.todayMouseClicks();
    connect(&m_dataManager, &UnifiedDataManager::todayMouseClicksChanged, this, [this](qint64 v) {
        const bool grew = v > m_mouseClicks;
        m_mouseClicks = v;
        if (grew)
            input();
        Q_EMIT countersChanged();
        Q_EMIT changed();
    });
}

void PetViewModel::setNaps(bool naps) {
    if (naps == m_naps)
        return;
    m_naps = naps;
    // Pending single shots are not cancelled; they are outdated instead. A timer armed under
    // generation 3 finds 4 after a switch off, or 5 after off and on again, and does nothing, so
    // it cannot disturb the newly armed one.
    ++m_napGeneration; // a timer still on its way finds nothing to do
    m_napArmed = false;
    if (naps) {
        m_lastInput = m_clock.nowMSecs();
        armNap(std::chrono::milliseconds(kNapAfter).count());
    } else if (m_asleep) {
        m_asleep = false;
        Q_EMIT changed();
    }
}

void PetViewModel::input() {
    if (!m_naps)
        return;
    // Inputs come by the hundred a minute: only a time is kept; the timer is armed at most once.
    m_lastInput = m_clock.nowMSecs();
    // Waking emits at once rather than waiting for the counter's own signal, which follows only
    // after input() returns.
    if (m_asleep) {
        m_asleep = false;
        Q_EMIT changed();
    }
    // With a timer already under way the new m_lastInput is enough, because napCheck() works out
    // the remaining time from it.
    if (!m_napArmed)
        armNap(std::chrono::milliseconds(kNapAfter).count());
}

void PetViewModel::armNap(qint64 delayMs) {
    m_napArmed = true;
    const quint64 generation = m_napGeneration;
    // At least a second: a clock set back never makes it spin.
    m_timers.after(std::chrono::milliseconds(std::max<qint64>(delayMs, 1000)), this,
                   [this, generation] {
                       if (generation == m_napGeneration)
                           napCheck();
                   });
}

void PetViewModel::napCheck() {
    m_napArmed = false;
    const qint64 now = m_clock.nowMSecs();
    // Without this, a clock set back by an hour would give a negative idle time and put the nap
    // off by that hour as well.
    if (now < m_lastInput)
        m_lastInput = now; // a clock set back is no idle time
    const qint64 idle = now - m_lastInput;
    const qint64 napAfter = std::chrono::milliseconds(kNapAfter).count();
    if (idle < napAfter) {
        // Armed at minute 0 with the last input at minute 6, the timer fires at minute 10, finds 4
        // minutes idle and is armed for 6 more. At minute 16 the idle time reaches 10 and the pet
        // falls asleep.
        armNap(napAfter - idle);
        return;
    }
    // No timer is armed from here on, and m_napArmed stays false, so the input that wakes the pet
    // also arms the next one.
    m_asleep = true;
    Q_EMIT changed();
}

void PetViewModel::updateGradient() {
    // Refreshed every minute; it changes with the hour, and only then is it news.
    const LinearGradient gradient = gradientForHour(m_clock.now().time().hour());
    if (gradient == m_timeBasedGradient)
        return;
    m_timeBasedGradient = gradient;
    Q_EMIT changed();
}

} // namespace kelpling
