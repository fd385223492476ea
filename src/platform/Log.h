#pragma once

#include <QString>

#include <functional>

namespace kelpling {

// One line per event on standard output, flushed at once so that a crash or a kill
// never loses the lines before it.
void logLine(const QString& line);

// Replaces the output of logLine (tests capture lines this way). An empty function
// restores standard output. Returns the previous sink.
using LogSink = std::function<void(const QString&)>;
LogSink setLogSink(LogSink sink);

} // namespace kelpling
