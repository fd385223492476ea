// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes from the input service's socket: decoding never crashes or trips a sanitizer; a
// rejection always says why; every accepted frame holds counts in range (none in a frame
// that carries no counts) and encodes back to exactly the bytes it was read from.
#include "FuzzCheck.h"
#include "inputd/Protocol.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace kelpling::inputd;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A stream of frames, as the client reads it: 32 bytes at a time.
    for (std::size_t at = 0; at + kFrameSize <= size; at += kFrameSize) {
        std::string error;
        const auto frame = decode(data + at, &error);
        if (!frame) {
            FUZZ_CHECK(!error.empty());
            continue;
        }
        FUZZ_CHECK(frame->type == Type::Hello || frame->type == Type::Counts ||
                   frame->type == Type::Refused || frame->type == Type::Screen ||
                   frame->type == Type::Clicks);
        FUZZ_CHECK(std::isfinite(frame->travel) && frame->travel >= 0);
        FUZZ_CHECK(std::isfinite(frame->scroll) && frame->scroll >= 0);
        if (frame->type == Type::Counts) {
            FUZZ_CHECK(frame->keys <= kMaxKeys && frame->clicks <= kMaxClicks);
            FUZZ_CHECK(frame->travel <= kMaxTravel && frame->scroll <= kMaxScroll);
        } else {
            FUZZ_CHECK(frame->clicks == 0);
            if (frame->type != Type::Screen)
                FUZZ_CHECK(frame->keys == 0 && frame->travel == 0 && frame->scroll == 0);
        }
        const Bytes again = encode(*frame);
        FUZZ_CHECK(std::memcmp(again.data(), data + at, kFrameSize) == 0);
    }
    return 0;
}
