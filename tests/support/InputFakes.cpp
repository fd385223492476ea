// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/InputFakes.h"

#include <algorithm>

namespace kelpling::test {

bool FakeInputSource::accepts(InputEventMask mask) const {
    // One refused kind turns down the whole mask: with the default `refused`, KeyDown together
    // with PointerTravel fails, and `installed` gains no entry.
    if (mask & refused)
        return false;
    installed.append(mask);
    return true;
}

void FakeInputSource::send(const InputEvent& event) {
    deliver(event);
}

void FakeInputSource::keyDown(bool isRepeat) {
    InputEvent e;
    e.kind = InputEventKind::KeyDown;
    e.isRepeat = isRepeat;
    send(e);
}

// The deltas go out as given, sign and zero included.
void FakeInputSource::scroll(double deltaX, double deltaY) {
    InputEvent e;
    e.kind = InputEventKind::Scroll;
    e.scrollingDeltaX = deltaX;
    e.scrollingDeltaY = deltaY;
    send(e);
}

// Only the kind is set; a FakePointer's `location` is separate and does not change here.
void FakeInputSource::pointerMoved() {
    InputEvent e;
    e.kind = InputEventKind::PointerMoved;
    send(e);
}

} // namespace kelpling::test
