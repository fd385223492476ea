// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/GlobalEventMonitor.h"

#include "data/UnifiedDataManager.h"
#include "platform/AppWindows.h"

#include <QPointer>

#include <algorithm>

#include <cmath>

namespace kelpling {

GlobalEventMonitor::GlobalEventMonitor(const InputPlatform& input, Timers& timers,
                                       ActivityRecorder& recorder, QObject* parent)
    : QObject(parent), m_input(input), m_timers(timers), m_recorder(recorder) {
    followProblems();
}

GlobalEventMonitor::GlobalEventMonitor(const InputPlatform& input, Timers& timers,
                                       UnifiedDataManager& store, QObject* parent)
    : QObject(parent), m_input(input), m_timers(timers),
      m_ownRecorder(std::make_unique<StoreRecorder>(store)), m_recorder(*m_ownRecorder) {
    followProblems();
}

void GlobalEventMonitor::followProblems() {
    const QPointer<GlobalEventMonitor> self(this);
    m_input.source->setProblemHandler([self] {
        if (self)
            Q_EMIT self->countingProblemChanged();
    });
}

GlobalEventMonitor::~GlobalEventMonitor() {
    m_input.source->setProblemHandler(nullptr);
}

bool GlobalEventMonitor::isTrusted() const {
    return m_input.source->isTrusted();
}

void GlobalEventMonitor::startMonitoring() {
    const QPointer<GlobalEventMonitor> self(this);
    m_monitoring = true;
    // Sampling only while the pointer moves, where the source says when it starts moving;
    // otherwise all the time.
    m_restsWhenStill = m_input.source->wakesOnMotion();

    // 1. Pointer movement only refreshes the published position (and wakes the sampler);
    // the sampling tick counts.
    if (!m_mouseMonitor)
        installMouseMonitor();

    // 2. Key presses, only when they can be observed at all. The handler needs nothing of
    // the monitor, only the store.
    if (!m_keyMonitor && isTrusted()) {
        ActivityRecorder* recorder = &m_recorder;
        m_keyMonitor = m_input.source->addMonitor(InputEventKind::KeyDown,
                                                  [recorder, self](const InputEvent& e) {
                                                      if (!e.isRepeat)
                                                          recorder->recordKeystroke();
                                                      if (self)
                                                          self->wake();
                                                  });
    }

    // 3. Scrolling.
    if (!m_scrollMonitor) {
        m_scrollMonitor =
            m_input.source->addMonitor(InputEventKind::Scroll, [self](const InputEvent& e) {
                if (!self)
                    return;
                self->handleScroll(e);
                self->wake();
            });
    }

    // Clicks: pointer button presses (the wheel's are scrolling).
    if (!m_clickMonitor) {
        ActivityRecorder* recorder = &m_recorder;
        m_clickMonitor =
            m_input.source->addMonitor(InputEventKind::Click, [recorder, self](const InputEvent&) {
                recorder->recordMouseClick();
                if (self)
                    self->wake();
            });
    }

    // Travel measured by the source (an input service), where it offers it: then the
    // samples only follow the pointer for the pet's eyes.
    if (!m_travelMonitor) {
        ActivityRecorder* recorder = &m_recorder;
        m_travelMonitor = m_input.source->addMonitor(
            InputEventKind::PointerTravel, [recorder, self](const InputEvent& e) {
                if (e.distance > 0)
                    recorder->recordMouseMovement(e.distance);
                if (self)
                    self->wake();
            });
    }

    // 4. The sampling tick, from a baseline: where the pointer is now (kept across restarts).
    if (!m_lastMousePosition)
        takeBaseline();
    startSampling();

    // 5.
    updateWindowPosition();
}

void GlobalEventMonitor::installMouseMonitor() {
    const QPointer<GlobalEventMonitor> self(this);
    m_mouseMonitor =
        m_input.source->addMonitor(InputEventKind::PointerMoved, [self](const InputEvent&) {
            if (!self)
                return;
            if (const std::optional<QPointF> p = self->m_input.pointer->currentLocation())
                self->setMousePosition(*p);
            self->wake();
        });
}

void GlobalEventMonitor::startSampling() {
    m_stillTicks = 0;
    m_restingLook.reset();
    m_mouseTrackingTimer = m_timers.every(samplingInterval, this, [this] { samplePointer(); });
}

void GlobalEventMonitor::wake() {
    if (!m_monitoring || !m_restsWhenStill)
        return;
    m_stillTicks = 0;
    if (!m_mouseTrackingTimer)
        startSampling();
    // While the sampler runs, motion events would only cost: the samples see the pointer.
    m_mouseMonitor.reset();
}

void GlobalEventMonitor::rest() {
    // The pointer is still: no sampling until the source reports input again, or a look now
    // and then finds the pointer elsewhere (moved by a program, with no event).
    m_mouseTrackingTimer.reset();
    if (!m_mouseMonitor)
        installMouseMonitor();
    m_restingLook = m_timers.every(restingLookInterval, this, [this] {
        if (m_input.pointer->currentLocation() != m_previousSample)
            wake();
    });
}

void GlobalEventMonitor::restartMonitoring() {
    stopMonitoring();
    m_timers.after(restartDelay, this, [this] { startMonitoring(); });
}

void GlobalEventMonitor::stopMonitoring() {
    m_monitoring = false;
    m_mouseMonitor.reset();
    m_keyMonitor.reset();
    m_scrollMonitor.reset();
    m_clickMonitor.reset();
    m_travelMonitor.reset();
    m_mouseTrackingTimer.reset();
    m_restingLook.reset();
}

void GlobalEventMonitor::updateWindowPosition() {
    const QList<AppWindowInfo> windows = m_input.windows->windows();
    const auto floating = std::find_if(windows.begin(), windows.end(), [](const AppWindowInfo& w) {
        return w.visible && w.level == floatingWindowLevel;
    });
    if (floating == windows.end())
        return;
    const std::optional<QRectF> screen = m_input.windows->mainScreenFrame();
    if (!screen)
        return;
    const QRectF& frame = floating->frame;
    setWindowPosition({frame.x(), screen->height() - frame.y() - frame.height()});
}

void GlobalEventMonitor::takeBaseline() {
    m_lastMousePosition = m_input.pointer->currentLocation();
    m_previousSample = m_lastMousePosition;
    if (m_lastMousePosition)
        setMousePosition(*m_lastMousePosition);
}

void GlobalEventMonitor::samplePointer() {
    const std::optional<QPointF> sample = m_input.pointer->currentLocation();
    setPointerKnown(sample.has_value());
    if (!sample) {
        // Unreadable (on another display's screen): the next readable sample is a new
        // baseline, never a jump across the gap.
        m_lastMousePosition.reset();
    } else if (!m_lastMousePosition) {
        m_lastMousePosition = sample;
        setMousePosition(*sample);
    } else if (m_travelMonitor) {
        // The source counts the travel; the samples follow the pointer for the eyes.
        setMousePosition(*sample);
        m_lastMousePosition = sample;
    } else {
        const double distance = std::hypot(sample->x() - m_lastMousePosition->x(),
                                           sample->y() - m_lastMousePosition->y());
        // Slower movement accumulates until a later sample lies far enough from the last
        // counted one.
        if (distance > minimumStep) {
            setMousePosition(*sample);
            m_recorder.recordMouseMovement(distance);
            m_lastMousePosition = sample;
        }
    }
    updateWindowPosition();

    if (m_restsWhenStill) {
        const bool moved = sample != m_previousSample;
        m_previousSample = sample;
        if (moved)
            m_stillTicks = 0;
        else if (++m_stillTicks >= stillTicksBeforeRest)
            rest();
    }
}

void GlobalEventMonitor::handleScroll(const InputEvent& event) {
    const double delta = std::abs(event.scrollingDeltaY) + std::abs(event.scrollingDeltaX);
    if (!(delta > 0))
        return;
    m_scrollRotation += degreesPerScrollUnit * delta;
    Q_EMIT scrollRotationChanged(m_scrollRotation);
    m_recorder.recordScroll(delta);
}

void GlobalEventMonitor::setMousePosition(const QPointF& position) {
    if (position == m_mousePosition)
        return;
    m_mousePosition = position;
    Q_EMIT mousePositionChanged(position);
}

void GlobalEventMonitor::setPointerKnown(bool known) {
    if (known == m_pointerKnown)
        return;
    m_pointerKnown = known;
    Q_EMIT pointerKnownChanged(known);
}

void GlobalEventMonitor::setWindowPosition(const QPointF& position) {
    if (position == m_windowPosition)
        return;
    m_windowPosition = position;
    Q_EMIT windowPositionChanged(position);
}

} // namespace kelpling
