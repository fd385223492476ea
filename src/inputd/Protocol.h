// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The message format between the input service (kelpling-inputd) and Kelpling, version 1.
// Every message is one frame of 32 bytes, little-endian, on a Unix stream socket:
//
//   offset  size  field
//   0       4     magic "KLPI"
//   4       1     version (1)
//   5       1     type (below)
//   6       2     reserved, 0
//   8       4     keys: key presses since the last counts frame (counts only)
//   12      4     clicks: pointer button presses since the last counts frame (counts only;
//                 0 unless the client asked for them, see below)
//   16      8     travel: pointer travel in points since the last counts frame (IEEE double)
//   24      8     scroll: scroll units since the last counts frame (IEEE double)
//
// Service to client: `Hello` once after accepting (all counts 0); then `Counts` only at
// whole multiples of the service's period (1 s) on its monotonic clock, and only for a
// period in which this client had something counted: a frame says how much happened in the
// period before it, never when within it (no key timing crosses the socket), and carries
// only input that happened while the client's session was the active, unlocked one. Or
// `Refused` (all counts 0), at once or later (the session was switched away from, locked or
// closed), and the connection is closed. Client to service: `Screen` (travel = width,
// scroll = height of the desktop in points, for absolute pointing devices), optional, any
// time; `Clicks` (all 0), optional, any time: from then on the client's counts frames carry
// clicks.
//
// Clicks came after the first release, whose readers reject a frame with anything in bytes
// 12 to 15 and whose service drops a client that sends it any message but `Screen`. So the
// two sides meet like this, with nothing bumped: a service sends clicks only to a client
// that asked, so an older client never sees them; a newer client asks once a connection,
// and a service that closes the connection instead of sending counts after the question is
// taken for an older one, which the client asks no more.
//
// A frame is read strictly: wrong magic, version, type or reserved bytes, counts out of
// range (negative, not finite, or above the limits below) reject it, and the reader drops
// the connection. No key code, key name or any other detail of an event ever crosses.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelpling::inputd {

inline constexpr std::size_t kFrameSize = 32;
inline constexpr std::uint8_t kVersion = 1;
// Far above what one period of input can hold; anything larger is not a count.
inline constexpr std::uint32_t kMaxKeys = 1000;
inline constexpr std::uint32_t kMaxClicks = 1000;
inline constexpr double kMaxTravel = 1e7;
inline constexpr double kMaxScroll = 1e7;

enum class Type : std::uint8_t {
    Hello = 1,
    Counts = 2,
    Refused = 3,
    Screen = 4,
    Clicks = 5,
};

struct Frame {
    Type type = Type::Counts;
    std::uint32_t keys = 0;
    double travel = 0;
    double scroll = 0;
    std::uint32_t clicks = 0;

    bool operator==(const Frame&) const = default;
};

using Bytes = std::array<unsigned char, kFrameSize>;

Bytes encode(const Frame& frame);
// The frame, or nullopt with `error` saying why it was rejected.
std::optional<Frame> decode(const unsigned char* bytes, std::string* error = nullptr);

} // namespace kelpling::inputd
