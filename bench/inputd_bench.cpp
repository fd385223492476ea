// SPDX-FileCopyrightText: 2026 The Kelpling developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the input service costs: CPU time per 10,000 input events (a mouse reporting at
// 1000 Hz for 10 s, its counts sent to a client) and wake-ups per second while nothing
// happens. Figures only, never asserted. Needs root (the device bed); says so otherwise.
#include "InputServiceHarness.h"

#include "support/XvfbDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <unistd.h>

using namespace kelpling::test;

namespace {

// User and system CPU time of a process, seconds.
double cpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(::sysconf(_SC_CLK_TCK));
}

// How often the process's threads were put on a CPU (the third field of schedstat).
qint64 timesScheduled(qint64 pid) {
    qint64 total = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(task));
        if (f.open(QIODevice::ReadOnly))
            total += f.readAll().trimmed().split(' ').value(2).toLongLong();
    }
    return total;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // arguments for Google Benchmark are ignored
    if (::geteuid() != 0) {
        std::puts("bench_inputd: skipped (the device bed needs root)");
        return 0;
    }
    // A mouse that reports 10,000 motion events, one a millisecond, from 2 s on.
    QTemporaryDir fixtures;
    for (const char* file : {"mouse.umockdev", "mouse.ioctl"})
        QFile::copy(QStringLiteral(KELPLING_INPUT_FIXTURES "/") + QLatin1String(file),
                    fixtures.path() + u'/' + QLatin1String(file));
    QFile events(fixtures.path() + QStringLiteral("/motion.events"));
    events.open(QIODevice::WriteOnly);
    events.write("E: 0.0 0000 0000 0\n");
    constexpr int kEvents = 10000;
    for (int i = 0; i < kEvents; ++i) {
        const long long us = 2000000LL + 1000LL * i;
        events.write(QStringLiteral("E: %1.%2 0002 0000 3\nE: %1.%2 0000 0000 0\n")
                         .arg(us / 1000000)
                         .arg(us % 1000000)
                         .toLatin1());
    }
    events.close();

    InputServiceUnderTest service({QStringLiteral("mouse:6:motion")}, ::getuid(), {},
                                  fixtures.path());
    if (!service.skipReason().isEmpty() || !service.waitListening()) {
        std::printf("bench_inputd: skipped (%s)\n", qPrintable(service.skipReason()));
        return 0;
    }
    ServiceClient client;
    client.connect(service.socketPath());
    const qint64 pid = service.servicePid();
    QThread::msleep(1500);
    const double before = cpuSeconds(pid);
    client.readUntilQuiet(1500, 30000);
    const double busy = cpuSeconds(pid) - before;

    // At rest: nothing comes, nothing should wake it.
    const qint64 scheduled = timesScheduled(pid);
    QThread::sleep(10);
    const double wakeups = double(timesScheduled(pid) - scheduled) / 10.0;
    std::printf("bench_inputd: %d motion events in %zu frames: %.3f s CPU for 10,000 events; "
                "%.1f wake-ups a second at rest\n",
                kEvents, client.frameTimesMs.size(), busy * 10000.0 / kEvents, wakeups);
    return 0;
}
