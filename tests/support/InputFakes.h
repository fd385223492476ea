// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "input/ActivityRecorder.h"
#include "platform/AppWindows.h"
#include "platform/InputPlatform.h"
#include "platform/InputSourceBase.h"

#include <QList>

#include <memory>
#include <vector>

namespace kelpling::test {

// An input source whose events the test sends.
class FakeInputSource final : public InputSourceBase {
public:
    bool trusted = true;
    // Kinds whose monitors are refused: by default, travel measured by the source (as the
    // X11 source does: it offers none).
    InputEventMask refused = InputEventKind::PointerTravel;
    // Every accepted addMonitor, in order (noted as it is accepted).
    mutable QList<InputEventMask> installed;

    bool isTrusted() const override { return trusted; }
    // Whether it promises PointerMoved at every start of motion (the test sends them).
    bool wakes = false;
    bool wakesOnMotion() const override { return wakes; }
    CountingProblem countingProblem() const override { return problem; }
    void setProblemHandler(std::function<void()> handler) override { problemHandler = handler; }
    CountingProblem problem = CountingProblem::None;
    std::function<void()> problemHandler;

    // Sends one event to every monitor installed for its kind.
    void send(const InputEvent& event);
    void keyDown(bool isRepeat = false);
    void scroll(double deltaX, double deltaY);
    void pointerMoved();
    int liveMonitors() const { return monitorCount(); }

private:
    bool accepts(InputEventMask mask) const override;
};

class FakePointer final : public PointerLocation {
public:
    QPointF location;
    bool readable = true;
    std::optional<QPointF> currentLocation() const override {
        return readable ? std::optional<QPointF>(location) : std::nullopt;
    }
};

class FakeAppWindows final : public AppWindows {
public:
    QList<AppWindowInfo> list;
    std::optional<QRectF> screen = QRectF(0, 0, 1440, 900);
    QList<AppWindowInfo> windows() const override { return list; }
    std::optional<QRectF> mainScreenFrame() const override { return screen; }
};

class FakeRecorder final : public ActivityRecorder {
public:
    int keystrokes = 0;
    QList<double> movements;
    QList<double> scrolls;
    int clicks = 0;
    void recordKeystroke() override { ++keystrokes; }
    void recordMouseClick() override { ++clicks; }
    void recordMouseMovement(double distance) override { movements.append(distance); }
    void recordScroll(double delta) override { scrolls.append(delta); }
};

// The three fakes as an input platform.
struct FakeInput {
    FakeInputSource source;
    FakePointer pointer;
    FakeAppWindows windows;
    InputPlatform platform() { return {&source, &pointer, &windows}; }
};

} // namespace kelpling::test
