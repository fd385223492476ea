// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/InputSourceBase.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QTimer;

namespace kelpling {

class UnixSocket;

// Desktop-wide input on a Wayland session, from the input service kelpling-inputd over its
// Unix socket (message format: inputd/Protocol.h). The service reads the devices; this
// source only ever gets counts: key presses, pointer travel in points, scroll units and
// clicks, at most once a second while input arrives (and after a busy moment a few frames
// together; see the rate below).
//
// - Trusted (key presses observed) only while the service has said hello; monitors stay
//   installed across a lost connection and count again once it is back.
// - Reconnects by itself every `retryInterval` while there is no connection (the service
//   not installed, not yet started, restarted): no timer runs while connected.
// - A frame that does not decode (wrong magic, version, type, reserved bytes, counts out of
//   range) gets one log line; the connection is dropped and made again.
// - Refused by the service (not the user of the active local session, or connecting too
//   soon): says so, and tries again every `refusedRetryInterval`, since the session may
//   become the active one (the service's refusals for the session never back it off).
// - The service sends counts at most once a second (on a fixed grid, so that no key timing
//   crosses the socket). Frames are taken at that rate, one a `countsPeriod`, with room for
//   a few that arrive together (a busy moment here or there); counts beyond it did not come
//   from a service that keeps that promise, and are dropped with a log line.
class InputdSource final : public QObject, public InputSourceBase {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds retryInterval{2000};
    // After a refusal: the session may become the active one (a switch of users).
    static constexpr std::chrono::milliseconds refusedRetryInterval{10000};
    // The service's period.
    static constexpr std::chrono::milliseconds countsPeriod{1000};
    // Frames that may come together before the rate applies.
    static constexpr double countsBurst = 3;
    // The service closes a client that sends it more than a few messages a second: the
    // desktop's size goes out at most once in this interval, the latest one last.
    static constexpr std::chrono::milliseconds screenInterval{1000};

    // `period`: the service's period (0: frames are taken as fast as they come, for tests).
    explicit InputdSource(QString socketPath, std::chrono::milliseconds period = countsPeriod,
                          QObject* parent = nullptr);
    ~InputdSource() override;

    // Connects and waits up to `timeout` for the service's answer, so that a program
    // starting beside a running service counts from its first second.
    void connectNow(std::chrono::milliseconds timeout);

    bool isTrusted() const override { return m_state == State::Counting; }
    // A frame with travel is the pointer moving: PointerMoved monitors hear of it.
    bool wakesOnMotion() const override { return true; }
    CountingProblem countingProblem() const override;
    void setProblemHandler(std::function<void()> handler) override;

    // Grows by one with every frame that carried pointer travel.
    quint64 motionSerial() const { return m_motionSerial; }
    // The desktop's size in points, sent to the service for absolute pointing devices.
    void setScreenSize(double width, double height);

private:
    enum class State { Connecting, Counting, Unavailable, Refused };

    void connectSocket();
    void readFrames();
    void lost();
    void setState(State state);
    bool accepts(InputEventMask) const override { return true; }
    void sendScreen();

    QString m_path;
    UnixSocket* m_socket = nullptr;
    QTimer* m_retry = nullptr;
    QByteArray m_buffer;
    State m_state = State::Unavailable;
    std::function<void()> m_problemHandler;
    quint64 m_motionSerial = 0;
    std::chrono::milliseconds m_countsPeriod;
    // A token bucket of frames, refilled one a period up to countsBurst.
    double m_frameAllowance = countsBurst;
    QElapsedTimer m_sinceCounts; // since the allowance was last refilled
    bool m_toldTooFast = false;
    bool m_askForClicks = true;     // false once the service turned out not to know them
    QElapsedTimer m_askedForClicks; // on this connection
    double m_screenWidth = 0;
    double m_screenHeight = 0;
    QTimer* m_screenPause = nullptr; // runs for screenInterval after each Screen message
    bool m_screenWaiting = false;    // a size changed during the pause
};

} // namespace kelpling
