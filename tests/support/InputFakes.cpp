#include "support/InputFakes.h"

#include <algorithm>

namespace kelpling::test {

class FakeInputSource::Handle final : public InputMonitorHandle {
public:
    Handle(FakeInputSource* source, std::shared_ptr<Entry> entry)
        : m_source(source), m_entry(std::move(entry)) {}
    ~Handle() override { std::erase(m_source->m_entries, m_entry); }

private:
    FakeInputSource* m_source;
    std::shared_ptr<Entry> m_entry;
};

InputMonitor FakeInputSource::addMonitor(InputEventMask mask, InputHandler handler) {
    if (mask & refused)
        return nullptr;
    installed.append(mask);
    auto entry = std::make_shared<Entry>(Entry{mask, std::move(handler)});
    m_entries.push_back(entry);
    return std::make_unique<Handle>(this, entry);
}

void FakeInputSource::send(const InputEvent& event) {
    const auto entries = m_entries;
    for (const auto& entry : entries) {
        if (entry->mask.testFlag(event.kind))
            entry->handler(event);
    }
}

void FakeInputSource::keyDown(bool isRepeat) {
    InputEvent e;
    e.kind = InputEventKind::KeyDown;
    e.isRepeat = isRepeat;
    send(e);
}

void FakeInputSource::scroll(double deltaX, double deltaY) {
    InputEvent e;
    e.kind = InputEventKind::Scroll;
    e.scrollingDeltaX = deltaX;
    e.scrollingDeltaY = deltaY;
    send(e);
}

void FakeInputSource::pointerMoved() {
    InputEvent e;
    e.kind = InputEventKind::PointerMoved;
    send(e);
}

} // namespace kelpling::test
