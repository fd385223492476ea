#pragma once

#include "platform/InputSource.h"

#include <QObject>
#include <QRectF>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kelpling {

// Desktop-wide input on an X11 display, through XInput 2 raw events selected on the root
// window of a connection of its own (watched by a QSocketNotifier on the main thread).
// Raw events reach every client that selects them, whichever window has the focus and
// without grabbing anything, so one source sees each key press and wheel click once.
//
// - Key presses: XI_RawKeyPress of the master keyboards; a press flagged XIKeyRepeat is
//   an auto-repeat. Which key was pressed is never read.
// - Scrolling, in one unit: a wheel click (XI_RawButtonPress of buttons 4 to 7) is one
//   unit; for devices with scroll classes, one scroll increment of valuator travel
//   (XI_RawMotion of just those devices) is one unit, and the clicks the server emulates
//   from that travel (XIPointerEmulated) are skipped, so nothing counts twice.
// - Pointer motion is not offered as events: the monitor samples the pointer location ten
//   times a second, and motion events would cost CPU in proportion to the mouse's report
//   rate. The raw motion of scrolling devices is read at most once per
//   `motionReadInterval` (docs/architecture.md, "Input capture", has the figures).
// - Trust: key presses can be observed when the server speaks XInput 2.2 or later.
//   Without it, scrolling still works down to XInput 2.0; without XInput 2 at all, no
//   monitor can be installed.
// - Pointer location: XQueryPointer, converted once to global screen coordinates (origin
//   at the bottom-left of the main screen, y upwards) with the main screen's rectangle.
class X11InputSource final : public QObject, public InputSource, public PointerLocation {
    Q_OBJECT
public:
    // The main screen's rectangle in X root-window coordinates; nullopt when unknown, in
    // which case the root window's rectangle stands in.
    using MainScreen = std::function<std::optional<QRectF>()>;

    // While a scrolling device reports motion, the connection is read at most once per
    // interval.
    static constexpr std::chrono::milliseconds motionReadInterval{50};

    // Opens a connection to `displayName` (empty: $DISPLAY). Null when that fails.
    static std::unique_ptr<X11InputSource> open(MainScreen mainScreen,
                                                const QByteArray& displayName = {});
    ~X11InputSource() override;

    InputMonitor addMonitor(InputEventMask mask, InputHandler handler) override;
    bool isTrusted() const override;
    QPointF currentLocation() const override;

    // The XInput version agreed with the server, major * 10 + minor; 0 without XInput 2.
    int xinputVersion() const;

private:
    struct Private;
    explicit X11InputSource(std::unique_ptr<Private> d);
    void readEvents();
    void readQueuedLater();
    void updateSelection();
    void refreshDevices();
    void deliver(const InputEvent& event);
    void deliverScroll(const QPointF& travel);

    std::unique_ptr<Private> d;
};

} // namespace kelpling
