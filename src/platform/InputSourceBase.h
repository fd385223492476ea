// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/InputSource.h"

#include <memory>

namespace kelpling {

// What every input source shares: the list of installed monitors. A source says which
// monitors it can serve (`accepts`) and hands each event it observes to `deliver`; handles
// and their removal, a handler removing monitors while events are delivered, and handles that
// outlive the source are dealt with here, once.
class InputSourceBase : public InputSource {
public:
    ~InputSourceBase() override;
    InputMonitor addMonitor(InputEventMask mask, InputHandler handler) final;

protected:
    InputSourceBase();
    // Whether a monitor for `mask` can be installed now (never an empty mask).
    virtual bool accepts(InputEventMask mask) const = 0;
    // After a monitor was installed or removed (a source that selects its events by what is
    // monitored updates the selection here).
    virtual void monitorsChanged() {}

    // Calls the handler of every monitor installed for the event's kind.
    void deliver(const InputEvent& event) const;
    // The kinds monitored now.
    InputEventMask monitoredKinds() const;
    int monitorCount() const;

private:
    struct Registry;
    class Handle;
    std::shared_ptr<Registry> m_registry;
};

} // namespace kelpling
