// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/ActivityRecorder.h"

#include "data/UnifiedDataManager.h"

namespace kelpling {

// Passes each counted event straight on to the store, which is held by reference and so must
// outlive the recorder.
void StoreRecorder::recordKeystroke() {
    m_store.recordKeystroke();
}

void StoreRecorder::recordMouseMovement(double distance) {
    m_store.recordMouseMovement(distance);
}

// Nothing is filtered here: GlobalEventMonitor has already summed both axes' absolute values and
// dropped zero.
void StoreRecorder::recordScroll(double delta) {
    m_store.recordScroll(delta);
}

void StoreRecorder::recordMouseClick() {
    m_store.recordMouseClick();
}

} // namespace kelpling
