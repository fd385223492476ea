// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/x11/X11InputSource.h"

#include "platform/ScreenCoordinates.h"
#include "platform/x11/ScrollValuators.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <bitset>
#include <vector>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: X11 headers come last.
#include <X11/extensions/XInput2.h>
#include <X11/Xlib.h>

#include "platform/x11/XErrorTrap.h"

namespace kelpling {
namespace {

using EventMaskBits = std::vector<unsigned char>;

EventMaskBits maskOf(std::initializer_list<int> types) {
    EventMaskBits bits(XIMaskLen(XI_LASTEVENT), 0);
    for (int type : types)
        XISetMask(bits.data(), type);
    return bits;
}

InputEvent scrollEvent(const QPointF& travel) {
    InputEvent e;
    e.kind = InputEventKind::Scroll;
    e.scrollingDeltaX = travel.x();
    e.scrollingDeltaY = travel.y();
    return e;
}

// One decoder per kind of raw event: what it means for the counts, if anything.

std::optional<InputEvent> keyEvent(const XIRawEvent& raw, const std::bitset<256>& modifierKeys) {
    // The key code is compared with the modifier map and dropped: which key it was is never
    // kept.
    if (raw.detail >= 0 && unsigned(raw.detail) < modifierKeys.size() &&
        modifierKeys.test(unsigned(raw.detail)))
        return std::nullopt;
    InputEvent e;
    e.kind = InputEventKind::KeyDown;
    e.isRepeat = (raw.flags & XIKeyRepeat) != 0;
    return e;
}

std::optional<InputEvent> buttonEvent(const XIRawEvent& raw, const QSet<int>& rawMotionDevices) {
    const QPointF travel = wheelButtonTravel(raw.detail);
    if (travel.isNull()) {
        if (raw.detail <= 0)
            return std::nullopt;
        InputEvent click;
        click.kind = InputEventKind::Click;
        return click;
    }
    // A click the server made up from scroll valuators that are read directly.
    if ((raw.flags & XIPointerEmulated) && rawMotionDevices.contains(raw.sourceid))
        return std::nullopt;
    return scrollEvent(travel);
}

std::optional<InputEvent> motionEvent(const XIRawEvent& raw, const QSet<int>& slavePointers,
                                      QHash<int, ScrollValuators>& scrollDevices) {
    if (!slavePointers.contains(raw.deviceid) && !scrollDevices.contains(raw.deviceid)) {
        // A master pointer's motion: the pointer started moving.
        InputEvent moved;
        moved.kind = InputEventKind::PointerMoved;
        return moved;
    }
    // Selected only for devices with scroll axes. Valuator motion that the server made up
    // from a wheel button press is counted as that press.
    auto device = scrollDevices.find(raw.sourceid);
    if (device == scrollDevices.end() || (raw.flags & XIPointerEmulated))
        return std::nullopt;
    QList<std::pair<int, double>> values;
    const double* value = raw.valuators.values;
    for (int bit = 0; bit < raw.valuators.mask_len * 8; ++bit) {
        if (XIMaskIsSet(raw.valuators.mask, bit))
            values.append({bit, *value++});
    }
    const QPointF travel = device->travel(values);
    if (travel.isNull())
        return std::nullopt;
    return scrollEvent(travel);
}

} // namespace

struct X11InputSource::Private {
    Display* display = nullptr;
    X11Connection* connection = nullptr;
    Window root = 0;
    int opcode = 0;
    int version = 0; // major * 10 + minor
    QSocketNotifier* notifier = nullptr;
    // The key codes of the server's modifier map, refreshed when the map changes.
    std::bitset<256> modifierKeys;

    QSet<int> slavePointers;                   // every slave pointer device
    QHash<int, ScrollValuators> scrollDevices; // slave pointers that have scroll axes
    QSet<int> rawMotionDevices;                // slaves whose raw motion is selected
    bool devicesKnown = false;

    bool reading = false;
    bool readPending = false;
    bool motionPaused = false;
};

std::unique_ptr<X11InputSource> X11InputSource::open(X11Connection& connection) {
    Display* display = connection.display();
    auto d = std::make_unique<Private>();
    d->connection = &connection;
    d->display = display;
    d->root = connection.root();
    int event = 0;
    int error = 0;
    if (XQueryExtension(display, "XInputExtension", &d->opcode, &event, &error)) {
        // Announce 2.2; the server answers with what both sides speak.
        int major = 2;
        int minor = 2;
        if (XIQueryVersion(display, &major, &minor) == Success && major >= 2)
            d->version = major == 2 ? 20 + std::min(minor, 9) : 99;
    }
    return std::unique_ptr<X11InputSource>(new X11InputSource(std::move(d)));
}

X11InputSource::X11InputSource(std::unique_ptr<Private> priv) : d(std::move(priv)) {
    refreshModifiers();
    d->notifier = new QSocketNotifier(ConnectionNumber(d->display), QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

X11InputSource::~X11InputSource() {
    delete d->notifier;
}

int X11InputSource::xinputVersion() const {
    return d->version;
}

bool X11InputSource::isTrusted() const {
    return d->version >= 22;
}

bool X11InputSource::wakesOnMotion() const {
    return d->version >= 20;
}

bool X11InputSource::accepts(InputEventMask mask) const {
    // Pointer motion is offered as the start of motion (see the class comment); travel
    // measured by the source is not.
    if (d->version < 20 || mask.testFlag(InputEventKind::PointerTravel))
        return false;
    return !mask.testFlag(InputEventKind::KeyDown) || isTrusted();
}

void X11InputSource::monitorsChanged() {
    updateSelection();
}

CountingProblem X11InputSource::countingProblem() const {
    // CountingProblem{} is None, a name Xlib's headers take for a macro.
    return isTrusted() ? CountingProblem{} : CountingProblem::KeysNotCounted;
}

std::optional<QPointF> X11InputSource::currentLocation() const {
    Window rootReturn = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int buttons = 0;
    const bool onThisScreen = XQueryPointer(d->display, d->root, &rootReturn, &child, &rootX,
                                            &rootY, &winX, &winY, &buttons);
    // The round trip may have queued events that the socket no longer announces.
    const_cast<X11InputSource*>(this)->readQueuedLater();
    if (!onThisScreen)
        return std::nullopt;

    const QList<ScreenScale> screens = d->connection->screens();
    return toBottomLeft(kelpling::toLogical(QPointF(rootX, rootY), screens),
                        screens.first().logical);
}

void X11InputSource::refreshModifiers() {
    d->modifierKeys.reset();
    XModifierKeymap* map = XGetModifierMapping(d->display);
    if (!map)
        return;
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        const unsigned code = map->modifiermap[i];
        if (code != 0 && code < d->modifierKeys.size())
            d->modifierKeys.set(code);
    }
    XFreeModifiermap(map);
}

void X11InputSource::updateSelection() {
    const InputEventMask kinds = monitoredKinds();
    std::vector<int> masterTypes;
    if (kinds.testFlag(InputEventKind::KeyDown) && isTrusted())
        masterTypes.push_back(XI_RawKeyPress);
    if (kinds.testFlag(InputEventKind::Scroll) || kinds.testFlag(InputEventKind::Click))
        masterTypes.push_back(XI_RawButtonPress);
    // Motion of the master pointers only while someone waits for the pointer to move: the
    // monitor removes itself as soon as it has heard of it.
    if (kinds.testFlag(InputEventKind::PointerMoved))
        masterTypes.push_back(XI_RawMotion);
    // Scroll classes exist from XInput 2.1 on.
    const bool smooth = kinds.testFlag(InputEventKind::Scroll) && d->version >= 21;
    // Without the hierarchy events selected the device list goes stale: read it afresh.
    if (!smooth)
        d->devicesKnown = false;
    else if (!d->devicesKnown)
        refreshDevices();

    EventMaskBits master(XIMaskLen(XI_LASTEVENT), 0);
    for (int type : masterTypes)
        XISetMask(master.data(), type);
    const EventMaskBits all = smooth ? maskOf({XI_HierarchyChanged, XI_DeviceChanged}) : maskOf({});
    const EventMaskBits motion = maskOf({XI_RawMotion});
    const EventMaskBits nothing = maskOf({});

    QSet<int> wanted;
    if (smooth) {
        for (auto it = d->scrollDevices.cbegin(); it != d->scrollDevices.cend(); ++it)
            wanted.insert(it.key());
    }
    // Every event type of a device in one request: a second selection for the same
    // window and device replaces the first.
    std::vector<XIEventMask> masks;
    auto add = [&masks](int device, const EventMaskBits& bits) {
        masks.push_back({device, int(bits.size()), const_cast<unsigned char*>(bits.data())});
    };
    add(XIAllMasterDevices, master);
    add(XIAllDevices, all);
    for (int device : wanted)
        add(device, motion);
    for (int device : std::as_const(d->rawMotionDevices)) {
        if (!wanted.contains(device) && d->slavePointers.contains(device))
            add(device, nothing);
    }
    {
        ErrorTrap trap(d->display);
        XISelectEvents(d->display, d->root, masks.data(), int(masks.size()));
    }
    d->rawMotionDevices = wanted;
    readQueuedLater();
}

void X11InputSource::refreshDevices() {
    d->slavePointers.clear();
    d->scrollDevices.clear();
    int count = 0;
    XIDeviceInfo* devices = nullptr;
    {
        ErrorTrap trap(d->display);
        devices = XIQueryDevice(d->display, XIAllDevices, &count);
    }
    for (int i = 0; devices && i < count; ++i) {
        const XIDeviceInfo& device = devices[i];
        if (device.use != XISlavePointer)
            continue;
        d->slavePointers.insert(device.deviceid);
        QHash<int, const XIValuatorClassInfo*> valuators;
        QList<const XIScrollClassInfo*> scrolls;
        for (int c = 0; c < device.num_classes; ++c) {
            const XIAnyClassInfo* any = device.classes[c];
            if (any->type == XIValuatorClass) {
                const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(any);
                valuators.insert(v->number, v);
            } else if (any->type == XIScrollClass) {
                scrolls.append(reinterpret_cast<const XIScrollClassInfo*>(any));
            }
        }
        QList<ScrollAxis> axes;
        for (const XIScrollClassInfo* s : scrolls) {
            const XIValuatorClassInfo* v = valuators.value(s->number);
            if (!v)
                continue;
            axes.append({s->number, s->scroll_type == XIScrollTypeHorizontal, s->increment,
                         v->mode == XIModeRelative, v->value});
        }
        ScrollValuators scroll(axes);
        if (!scroll.isEmpty())
            d->scrollDevices.insert(device.deviceid, scroll);
    }
    if (devices)
        XIFreeDeviceInfo(devices);
    d->devicesKnown = true;
}

void X11InputSource::readQueuedLater() {
    if (d->readPending || XEventsQueued(d->display, QueuedAlready) == 0)
        return;
    d->readPending = true;
    QTimer::singleShot(0, this, [this] {
        d->readPending = false;
        readEvents();
    });
}

void X11InputSource::readEvents() {
    if (d->reading || d->motionPaused)
        return;
    d->reading = true;
    bool sawMotion = false;
    bool devicesChanged = false;
    // A bounded batch, so a flood of events cannot keep the event loop from other work.
    int budget = 10000;
    while (budget > 0 && XPending(d->display) > 0) {
        --budget;
        XEvent event;
        XNextEvent(d->display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            if (event.xmapping.request != MappingPointer)
                refreshModifiers();
            continue;
        }
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != d->opcode) {
            d->connection->handOn(event);
            continue;
        }
        if (!XGetEventData(d->display, cookie))
            continue;
        const auto& raw = *static_cast<const XIRawEvent*>(cookie->data);
        std::optional<InputEvent> counted;
        switch (cookie->evtype) {
        case XI_RawKeyPress:
            counted = keyEvent(raw, d->modifierKeys);
            break;
        case XI_RawButtonPress:
            counted = buttonEvent(raw, d->rawMotionDevices);
            break;
        case XI_RawMotion:
            sawMotion = true;
            counted = motionEvent(raw, d->slavePointers, d->scrollDevices);
            break;
        case XI_HierarchyChanged:
            devicesChanged = true;
            break;
        case XI_DeviceChanged:
            devicesChanged |=
                static_cast<const XIDeviceChangedEvent*>(cookie->data)->reason == XIDeviceChange;
            break;
        default:
            break;
        }
        XFreeEventData(d->display, cookie);
        if (counted)
            deliver(*counted);
    }
    d->reading = false;

    if (devicesChanged) {
        refreshDevices();
        updateSelection();
    }
    if (sawMotion) {
        // A scrolling device reports its pointer motion too: leave the rest of a motion
        // stream in the socket for a while, so the connection is read at most once per
        // interval however fast the device reports.
        d->motionPaused = true;
        d->notifier->setEnabled(false);
        QTimer::singleShot(motionReadInterval, this, [this] {
            d->motionPaused = false;
            d->notifier->setEnabled(true);
            readEvents();
        });
        return;
    }
    readQueuedLater();
}

} // namespace kelpling
