// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/InputSourceBase.h"

#include <algorithm>
#include <vector>

namespace kelpling {

// Monitors live as shared entries in a registry that the source owns and handles reach only
// weakly. addMonitor appends an entry and returns its handle; destroying the handle takes the
// entry out again, and both steps call monitorsChanged. deliver passes an event to the handlers
// whose mask has its kind.
struct InputSourceBase::Registry {
    struct Entry {
        InputEventMask mask;
        InputHandler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> entries;
    InputSourceBase* source = nullptr; // null once the source is gone
};

// Holds the registry weakly: a handle that outlives its source does nothing.
class InputSourceBase::Handle final : public InputMonitorHandle {
public:
    Handle(std::weak_ptr<Registry> registry, std::shared_ptr<Registry::Entry> entry)
        : m_registry(std::move(registry)), m_entry(std::move(entry)) {}
    ~Handle() override {
        // Set before the erase because a deliver in progress walks its own copy of the list, which
        // the erase doesn't touch.
        m_entry->removed = true;
        if (const auto registry = m_registry.lock()) {
            std::erase(registry->entries, m_entry);
            if (registry->source)
                registry->source->monitorsChanged();
        }
    }

private:
    std::weak_ptr<Registry> m_registry;
    std::shared_ptr<Registry::Entry> m_entry;
};

InputSourceBase::InputSourceBase() : m_registry(std::make_shared<Registry>()) {
    m_registry->source = this;
}

InputSourceBase::~InputSourceBase() {
    // The derived source is already destroyed here, so a handle must no longer call
    // monitorsChanged through this pointer.
    m_registry->source = nullptr;
}

InputMonitor InputSourceBase::addMonitor(InputEventMask mask, InputHandler handler) {
    if (!mask || !accepts(mask))
        return nullptr;
    auto entry = std::make_shared<Registry::Entry>(Registry::Entry{mask, std::move(handler)});
    m_registry->entries.push_back(entry);
    // Called after the entry is listed, so monitoredKinds already includes the new mask.
    monitorsChanged();
    return std::make_unique<Handle>(m_registry, entry);
}

void InputSourceBase::deliver(const InputEvent& event) const {
    // A handler may remove monitors (its own included): go through a copy, skipping removed
    // ones.
    const auto entries = m_registry->entries;
    // The copied pointers also keep a handler alive while it destroys its own handle.
    for (const auto& entry : entries)
        if (!entry->removed && entry->mask.testFlag(event.kind))
            entry->handler(event);
}

InputEventMask InputSourceBase::monitoredKinds() const {
    InputEventMask all;
    for (const auto& entry : m_registry->entries)
        all |= entry->mask;
    return all;
}

int InputSourceBase::monitorCount() const {
    return int(m_registry->entries.size());
}

} // namespace kelpling
