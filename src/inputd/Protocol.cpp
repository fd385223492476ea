// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputd/Protocol.h"

#include <cmath>
#include <cstring>

namespace kelpling::inputd {
namespace {

constexpr unsigned char kMagic[4] = {'K', 'L', 'P', 'I'};

// Shifting fixes the byte order whatever the host's own: 0x01020304 is stored as 04 03 02 01.
void put32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t get32(const unsigned char* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(at[i]) << (8 * i);
    return v;
}

void putDouble(unsigned char* at, double d) {
    std::uint64_t v = 0;
    // Copies the bit pattern and converts nothing, so getDouble gives back the same value.
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

double getDouble(const unsigned char* at) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t(at[i]) << (8 * i);
    double d = 0;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// The result only lets the call stand before the comma in decode's return statements; the value
// returned there is nullopt.
bool fail(std::string* error, const char* why) {
    if (error)
        *error = why;
    return false;
}

bool inRange(double value, double limit) {
    return std::isfinite(value) && value >= 0 && value <= limit;
}

} // namespace

Bytes encode(const Frame& frame) {
    // Zeroed first, so the reserved bytes 6 and 7, which are not written below, go out as the 0
    // that decode insists on.
    Bytes b{};
    std::memcpy(b.data(), kMagic, 4);
    b[4] = kVersion;
    b[5] = static_cast<unsigned char>(frame.type);
    put32(b.data() + 8, frame.keys);
    put32(b.data() + 12, frame.clicks);
    putDouble(b.data() + 16, frame.travel);
    putDouble(b.data() + 24, frame.scroll);
    return b;
}

std::optional<Frame> decode(const unsigned char* b, std::string* error) {
    // No length is passed in: the caller must supply at least kFrameSize readable bytes.
    if (std::memcmp(b, kMagic, 4) != 0)
        return fail(error, "not a Kelpling input frame (magic)"), std::nullopt;
    if (b[4] != kVersion)
        return fail(error, "unsupported version"), std::nullopt;
    // Type has a fixed underlying type, so casting any byte is well defined; the comparison below
    // then turns away values that name no type.
    const auto type = static_cast<Type>(b[5]);
    if (type != Type::Hello && type != Type::Counts && type != Type::Refused &&
        type != Type::Screen && type != Type::Clicks)
        return fail(error, "unknown message type"), std::nullopt;
    if (b[6] != 0 || b[7] != 0)
        return fail(error, "reserved bytes not zero"), std::nullopt;
    Frame f;
    f.type = type;
    f.keys = get32(b + 8);
    f.clicks = get32(b + 12);
    // Checked ahead of the Screen branch, which returns early and would otherwise let clicks
    // through.
    if (type != Type::Counts && f.clicks != 0)
        return fail(error, "counts in a frame that carries none"), std::nullopt;
    if (f.clicks > kMaxClicks)
        return fail(error, "counts out of range"), std::nullopt;
    f.travel = getDouble(b + 16);
    f.scroll = getDouble(b + 24);
    // A Screen frame holds width and height in travel and scroll, so it must return before the
    // last check, which requires zeros of everything but Counts.
    if (type == Type::Screen) {
        if (f.keys != 0 || !inRange(f.travel, kMaxTravel) || !inRange(f.scroll, kMaxTravel))
            return fail(error, "screen size out of range"), std::nullopt;
        return f;
    }
    if (f.keys > kMaxKeys || !inRange(f.travel, kMaxTravel) || !inRange(f.scroll, kMaxScroll))
        return fail(error, "counts out of range"), std::nullopt;
    if (type != Type::Counts && (f.keys != 0 || f.travel != 0 || f.scroll != 0))
        return fail(error, "counts in a frame that carries none"), std::nullopt;
    return f;
}

} // namespace kelpling::inputd
