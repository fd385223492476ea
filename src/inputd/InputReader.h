// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "inputd/Aggregator.h"

#include <string>

struct libinput;
struct libinput_event;
struct udev;

namespace kelpling::inputd {

// The input devices of seat0 through libinput's udev backend (devices plugged in later are
// counted too), fed into an Aggregator.
class InputReader {
public:
    explicit InputReader(Aggregator& aggregator);
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    bool open(std::string* error);
    // The descriptor to wait on; -1 before open().
    int fd() const;
    // Reads what is ready and hands it to the aggregator.
    void dispatch();
    // The desktop's size in points, for absolute pointing devices.
    void setScreen(double width, double height);
    int deviceCount() const { return m_devices; }

private:
    void handle(libinput_event* event);

    Aggregator& m_aggregator;
    udev* m_udev = nullptr;
    libinput* m_libinput = nullptr;
    double m_width = 1920;
    double m_height = 1080;
    int m_devices = 0;
};

} // namespace kelpling::inputd
