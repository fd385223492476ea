// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace kelpling {

class UnifiedDataManager;

// What input capture calls on the activity store, one call per counted event.
class ActivityRecorder {
public:
    virtual ~ActivityRecorder() = default;
    virtual void recordKeystroke() = 0;
    // `distance` in points, always above 1.
    virtual void recordMouseMovement(double distance) = 0;
    // `delta` in scroll units, always above 0.
    virtual void recordScroll(double delta) = 0;
    // A pointer button pressed (wheel notches are scrolling, not clicks).
    virtual void recordMouseClick() = 0;
};

// Forwards to a store.
class StoreRecorder final : public ActivityRecorder {
public:
    explicit StoreRecorder(UnifiedDataManager& store) : m_store(store) {}
    void recordKeystroke() override;
    void recordMouseMovement(double distance) override;
    void recordScroll(double delta) override;
    void recordMouseClick() override;

private:
    UnifiedDataManager& m_store;
};

} // namespace kelpling
