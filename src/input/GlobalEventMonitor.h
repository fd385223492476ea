// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "input/ActivityRecorder.h"
#include "platform/InputPlatform.h"
#include "platform/InputSource.h"
#include "platform/Timers.h"

#include <QObject>
#include <QPointF>

#include <chrono>
#include <memory>
#include <optional>

namespace kelpling {

class UnifiedDataManager;

// Watches key presses, pointer movement and scrolling across the whole desktop. Counts
// them into the activity store and publishes the pointer position, the position of the
// pet's floating window and an ever-growing scroll rotation.
//
// One desktop-wide source stands in for separate monitors of other applications' events
// and of this application's own: it delivers each event once whichever window has the
// focus, so there are no "local" monitors here.
//
// All members run on the main thread.
class GlobalEventMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QPointF mousePosition READ mousePosition NOTIFY mousePositionChanged)
    Q_PROPERTY(QPointF windowPosition READ windowPosition NOTIFY windowPositionChanged)
    Q_PROPERTY(double scrollRotation READ scrollRotation NOTIFY scrollRotationChanged)
    Q_PROPERTY(bool pointerKnown READ pointerKnown NOTIFY pointerKnownChanged)

public:
    static constexpr std::chrono::milliseconds samplingInterval{100};
    // With a source that wakes the sampler on motion, sampling rests after this many ticks
    // without a change of the pointer's place.
    static constexpr int stillTicksBeforeRest = 5;
    // While the sampler rests, the pointer is looked at this often: a pointer that a program
    // moved (a warp, an absolute move from a remote desktop or an automation tool) makes no
    // motion event, and is seen this way.
    static constexpr std::chrono::milliseconds restingLookInterval{1000};
    static constexpr std::chrono::milliseconds restartDelay{200};
    // A pointer sample is counted only when it lies further than this from the last
    // counted one.
    static constexpr double minimumStep = 1.0;
    // Degrees of `scrollRotation` per unit of scroll travel.
    static constexpr double degreesPerScrollUnit = 2.0;

    // `recorder` must outlive the monitor.
    GlobalEventMonitor(const InputPlatform& input, Timers& timers, ActivityRecorder& recorder,
                       QObject* parent = nullptr);
    // Records into `store`.
    GlobalEventMonitor(const InputPlatform& input, Timers& timers, UnifiedDataManager& store,
                       QObject* parent = nullptr);
    ~GlobalEventMonitor() override;

    // ---- published ----
    // Global screen coordinates (origin at the bottom-left of the main screen, y upwards).
    QPointF mousePosition() const { return m_mousePosition; }
    // Top-left corner of the pet's window, y measured downwards from the top of the main
    // screen.
    QPointF windowPosition() const { return m_windowPosition; }
    // Degrees, never wrapped.
    double scrollRotation() const { return m_scrollRotation; }
    // Whether the last pointer sample could be read: false while the pointer's place is
    // unknown (over a native window of a Wayland session, say); mousePosition then keeps
    // the last place seen.
    bool pointerKnown() const { return m_pointerKnown; }
    // What the source cannot count now.
    CountingProblem countingProblem() const { return m_input.source->countingProblem(); }

    // Installs the monitors (the key monitor only when trusted) and the sampling timer,
    // then updates the window position. The pointer's place at the first start is the
    // baseline of the travel: a pointer resting where it was adds nothing. Installs nothing twice:
    // a second start without a stop in between only restarts the sampling timer.
    void startMonitoring();
    // stopMonitoring now, startMonitoring `restartDelay` later.
    void restartMonitoring();
    // Removes every monitor and stops the sampling timer.
    void stopMonitoring();
    // Finds the first visible window at the floating level and publishes its position.
    void updateWindowPosition();

    // Whether key presses can be observed now (asked without prompting).
    bool isTrusted() const;

    // ---- state, for tests ----
    bool hasMouseMonitor() const { return m_mouseMonitor != nullptr; }
    bool hasKeyMonitor() const { return m_keyMonitor != nullptr; }
    bool hasScrollMonitor() const { return m_scrollMonitor != nullptr; }
    bool hasClickMonitor() const { return m_clickMonitor != nullptr; }
    bool hasTravelMonitor() const { return m_travelMonitor != nullptr; }
    bool isSampling() const { return m_mouseTrackingTimer != nullptr; }
    // The last counted sample (or the baseline); none before the first readable sample.
    std::optional<QPointF> lastMousePosition() const { return m_lastMousePosition; }

Q_SIGNALS:
    void mousePositionChanged(QPointF position);
    void windowPositionChanged(QPointF position);
    void scrollRotationChanged(double rotation);
    void pointerKnownChanged(bool known);
    void countingProblemChanged();

private:
    void followProblems();
    void installMouseMonitor();
    // Input arrived: the sampler runs (again) until the pointer is still.
    void wake();
    void startSampling();
    void rest();
    void samplePointer();
    void takeBaseline();
    void handleScroll(const InputEvent& event);
    void setMousePosition(const QPointF& position);
    void setWindowPosition(const QPointF& position);
    void setPointerKnown(bool known);

    InputPlatform m_input;
    Timers& m_timers;
    std::unique_ptr<ActivityRecorder> m_ownRecorder;
    ActivityRecorder& m_recorder;

    QPointF m_mousePosition{0, 0};
    QPointF m_windowPosition{100, 100};
    double m_scrollRotation = 0;
    bool m_pointerKnown = true;
    InputMonitor m_mouseMonitor;
    InputMonitor m_travelMonitor;
    InputMonitor m_keyMonitor;
    InputMonitor m_scrollMonitor;
    InputMonitor m_clickMonitor;
    RepeatingTimerPtr m_restingLook;
    RepeatingTimerPtr m_mouseTrackingTimer;
    bool m_monitoring = false;
    bool m_restsWhenStill = false;
    int m_stillTicks = 0;
    std::optional<QPointF> m_previousSample;
    std::optional<QPointF> m_lastMousePosition;
};

} // namespace kelpling
