/*
 * Passes each recorder call unchanged to the store given at construction, which it refers to but
 * does not own, so the store must outlive it.
 */
#include "input/ActivityRecorder.h"

#include "data/UnifiedDataManager.h"

namespace kelpling {

void StoreRecorder::recordKeystroke() {
    m_store.recordKeystroke();
}

void StoreRecorder::recordMouseMovement(double distance) {
    m_store.recordMouseMovement(distance);
}

void StoreRecorder::recordScroll(double delta) {
    m_store.recordScroll(delta);
}

void StoreRecorder::recordMouseClick() {
    m_store.recordMouseClick();
}

} // namespace kelpling
