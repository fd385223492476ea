// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What every fuzz target shares: the input as a QByteArray and a check that ends the run
// with a report (libFuzzer keeps the input that broke it).
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace kelpling::fuzz {

// The fuzzer's bytes, without a copy.
inline QByteArray bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Strings read from JSON hold what the input's escapes say, lone surrogates included;
// written out as UTF-8 those become U+FFFD. Such a string survives one write and read
// changed, and unchanged from then on; every other string survives exactly.
inline bool survivesWriting(const QString& s) {
    return s.isValidUtf16();
}

} // namespace kelpling::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
