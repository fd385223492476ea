// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/wayland/InputdSource.h"

#include "base/Log.h"
#include "inputd/Protocol.h"
#include "platform/linux/UnixSocket.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace kelpling {

namespace {
// Reads fixed-size frames from a local socket, turns them into input events and keeps the
// connection going. connectSocket() and lost() form a loop: while m_socket is set a connection is
// being tried or is open, and lost() clears it and starts the retry timer that leads back to
// connectSocket(). In between, readFrames() moves the state on: a hello starts the counting,
// counts are checked against a rate and delivered, and a refusal or a bad frame ends in lost().
// State changes go through setState(), which tells the problem handler; connectNow() borrows that
// handler to wait for an answer.
void logProblem(const QString& text) {
    logWarning(lcInput, QStringLiteral("🔴 [Input] ") + text);
}
} // namespace

InputdSource::InputdSource(QString socketPath, std::chrono::milliseconds period, QObject* parent)
    : QObject(parent), m_path(std::move(socketPath)), m_countsPeriod(period) {
    m_retry = new QTimer(this);
    m_retry->setInterval(retryInterval);
    m_retry->setTimerType(Qt::VeryCoarseTimer);
    connect(m_retry, &QTimer::timeout, this, &InputdSource::connectSocket);
    m_screenPause = new QTimer(this);
    m_screenPause->setSingleShot(true);
    m_screenPause->setInterval(screenInterval);
    connect(m_screenPause, &QTimer::timeout, this, [this] {
        // A single-shot timer has already stopped when its slot runs, so sendScreen() finds the
        // pause over, sends the latest size and starts the next pause.
        if (std::exchange(m_screenWaiting, false))
            sendScreen();
    });
    // Last, since connecting uses both timers: a failed attempt starts m_retry, and a successful
    // one leads to sendScreen().
    connectSocket();
}

InputdSource::~InputdSource() {
    // The socket is a child and is deleted by ~QObject, after this class's members are gone; a
    // late signal from it must not reach lost() or readFrames().
    if (m_socket)
        m_socket->disconnect(this);
}

// Returns without waiting when the state is not Connecting: already answered, failed at once, or
// an earlier refusal, which stays the state during its retries.
void InputdSource::connectNow(std::chrono::milliseconds timeout) {
    if (!m_socket)
        connectSocket();
    if (m_state != State::Connecting)
        return;
    // A local event loop, so the answer is read as it would be later on.
    QEventLoop loop;
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    // Takes the handler's place while waiting, so any change of state ends the loop. The previous
    // handler does not hear of that change; callers read countingProblem() afterwards.
    const auto previous = std::exchange(m_problemHandler, [&loop, this] {
        if (m_state != State::Connecting)
            loop.quit();
    });
    if (m_state == State::Connecting)
        loop.exec();
    m_problemHandler = previous;
}

void InputdSource::connectSocket() {
    if (m_socket)
        return;
    m_socket = new UnixSocket(this);
    connect(m_socket, &UnixSocket::readyRead, this, &InputdSource::readFrames);
    connect(m_socket, &UnixSocket::disconnected, this, [this] {
        // The service closed the connection right after the question about clicks, with no
        // refusal: one from before clicks, which drops a client for any message it does not
        // know. It is not asked again.
        if (m_askedForClicks.isValid() && m_askedForClicks.elapsed() < 2000 &&
            m_state != State::Refused && std::exchange(m_askForClicks, false))
            logProblem(QStringLiteral("the input service does not count clicks (an older "
                                      "version); keys, travel and scrolling are counted"));
        lost();
    });
    connect(m_socket, &UnixSocket::connected, this, &InputdSource::sendScreen);
    // The timer repeats, so it is stopped for as long as there is a socket; lost() starts it again
    // if this attempt fails.
    m_retry->stop();
    // A refusal stays visible while it is retried, until a hello replaces it.
    if (m_state != State::Refused)
        setState(State::Connecting);
    if (!m_socket->connectTo(m_path))
        lost();
}

void InputdSource::lost() {
    if (!m_socket)
        return;
    UnixSocket* socket = m_socket;
    // Cleared before anything else, so that a nested call returns at the top and a handler run by
    // setState() finds no connection.
    m_socket = nullptr;
    // Disconnected before abort(), whose closing would otherwise come back here as a signal.
    // Deletion waits for the event loop, because this may run inside one of the socket's own
    // signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    // Part of a frame from the old connection would shift every frame of the next one.
    m_buffer.clear();
    m_askedForClicks.invalidate();
    m_sinceCounts.invalidate();
    m_frameAllowance = countsBurst;
    if (m_state != State::Refused)
        setState(State::Unavailable);
    m_retry->start(m_state == State::Refused ? refusedRetryInterval : retryInterval);
}

void InputdSource::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    if (m_problemHandler)
        m_problemHandler();
}

CountingProblem InputdSource::countingProblem() const {
    switch (m_state) {
    case State::Counting:
        return CountingProblem::None;
    case State::Refused:
        return CountingProblem::ServiceRefused;
    // No answer yet is reported like no service.
    case State::Connecting:
    case State::Unavailable:
        break;
    }
    return CountingProblem::ServiceMissing;
}

void InputdSource::setProblemHandler(std::function<void()> handler) {
    m_problemHandler = std::move(handler);
}

void InputdSource::setScreenSize(double width, double height) {
    if (width == m_screenWidth && height == m_screenHeight)
        return;
    m_screenWidth = width;
    m_screenHeight = height;
    sendScreen();
}

void InputdSource::sendScreen() {
    // A size set without a connection is only kept; the connected signal sends it later. The
    // negated comparisons also turn away NaN.
    if (!m_socket || !m_socket->isConnected() || !(m_screenWidth > 0) || !(m_screenHeight > 0))
        return;
    if (m_screenPause->isActive()) { // a screen changing several times: its last size, later
        m_screenWaiting = true;
        return;
    }
    // With changes at 0, 200 and 400 ms, the first goes out at once and the third at 1000 ms; the
    // second is never sent. The pause also holds across a reconnection.
    m_screenPause->start();
    const inputd::Bytes bytes =
        inputd::encode({inputd::Type::Screen, 0, m_screenWidth, m_screenHeight});
    m_socket->write(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

void InputdSource::readFrames() {
    if (!m_socket)
        return;
    // Frames are 32 bytes; never more than a few are waiting.
    m_buffer += m_socket->read(m_socket->bytesAvailable());
    // A read may end inside a frame: of 70 bytes, two frames are handled and 6 bytes wait for the
    // next read.
    while (m_buffer.size() >= qsizetype(inputd::kFrameSize)) {
        std::string error;
        const auto frame =
            inputd::decode(reinterpret_cast<const unsigned char*>(m_buffer.constData()), &error);
        m_buffer.remove(0, qsizetype(inputd::kFrameSize));
        // Screen and Clicks only go from here to the service, so receiving one is treated like a
        // frame that does not decode.
        if (!frame || frame->type == inputd::Type::Screen || frame->type == inputd::Type::Clicks) {
            logProblem(QStringLiteral("the input service sent a message that does not decode "
                                      "(%1); connecting again")
                           .arg(QString::fromStdString(frame ? "unexpected message" : error)));
            lost();
            return;
        }
        switch (frame->type) {
        case inputd::Type::Hello:
            setState(State::Counting);
            // Asked again on each connection until a quick close has cleared the flag; the time
            // started here is what the disconnected handler checks.
            if (m_askForClicks) {
                const inputd::Bytes ask = inputd::encode({inputd::Type::Clicks});
                m_socket->write(
                    QByteArray(reinterpret_cast<const char*>(ask.data()), qsizetype(ask.size())));
                m_askedForClicks.start();
            }
            break;
        case inputd::Type::Refused:
            // Set before lost(), which then keeps this state and picks the longer retry interval.
            setState(State::Refused);
            lost();
            return;
        case inputd::Type::Counts: {
            if (m_state != State::Counting) {
                logProblem(QStringLiteral("the input service sent counts before its hello; "
                                          "connecting again"));
                lost();
                return;
            }
            // Adds the share of a period that has passed. With an allowance of 0 and a period of
            // 1000 ms, a frame after 500 ms finds 0.5 and is dropped; one 500 ms later finds 1 and
            // is taken.
            if (m_sinceCounts.isValid() && m_countsPeriod.count() > 0)
                m_frameAllowance =
                    std::min(countsBurst, m_frameAllowance + double(m_sinceCounts.elapsed()) /
                                                                 double(m_countsPeriod.count()));
            // Restarted for dropped frames too, since their time has just been credited and must
            // not count twice.
            m_sinceCounts.start();
            if (m_countsPeriod.count() > 0 && m_frameAllowance < 1) {
                // Never reset, so this is logged once in the object's life, not once per
                // connection.
                if (!std::exchange(m_toldTooFast, true))
                    logProblem(QStringLiteral("the input service sends counts more often than "
                                              "once a second; dropping the extra ones"));
                break;
            }
            m_frameAllowance -= 1;
            InputEvent key;
            key.kind = InputEventKind::KeyDown;
            for (std::uint32_t i = 0; i < frame->keys; ++i)
                deliver(key);
            if (frame->travel > 0) {
                // Raised before the events go out, so a handler that asks for motionSerial()
                // already sees this frame's travel.
                ++m_motionSerial;
                InputEvent travel;
                travel.kind = InputEventKind::PointerTravel;
                travel.distance = frame->travel;
                deliver(travel);
                InputEvent moved;
                moved.kind = InputEventKind::PointerMoved;
                deliver(moved);
            }
            if (frame->scroll > 0) {
                InputEvent scroll;
                scroll.kind = InputEventKind::Scroll;
                scroll.scrollingDeltaY = frame->scroll;
                deliver(scroll);
            }
            InputEvent click;
            click.kind = InputEventKind::Click;
            for (std::uint32_t i = 0; i < frame->clicks; ++i)
                deliver(click);
            break;
        }
        case inputd::Type::Screen:
        case inputd::Type::Clicks:
            break;
        }
        if (!m_socket) // a handler may have ended the connection
            return;
    }
}

} // namespace kelpling
