/*
 * Sends each line to the installed sink or, when that is empty, to stdout as UTF-8 with a newline;
 * both functions share the sink through a function-local static.
 */
#include "platform/Log.h"

#include <cstdio>
#include <utility>

namespace kelpling {
namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
} // namespace

void logLine(const QString& line) {
    if (auto& s = sink()) {
        s(line);
        return;
    }
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

LogSink setLogSink(LogSink s) {
    return std::exchange(sink(), std::move(s));
}

} // namespace kelpling
