#pragma once

// Log lines written through a record that says where they go and how they
// look: the record's own stream or the product log, and the debug output.
// Listeners and services keep one record each and write their "[INFO]"
// lines through it only when the configured level asks for them.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QString>

#include <functional>

class QTextStream;

namespace ZNQtLog {

enum Flags : int {
    kToStream = 0x1,   // the record's stream, or the product log without one
    kToDebug = 0x2     // the debug output, prefixed by the formatter
};

struct LogParams {
    int level = 0;
    int flags = 0;
    QString name;
    ZNQtPath path;
    // Prefix of debug-output lines (the name and a colon without one).
    std::function<QString(const LogParams &params)> formatter;
    // A line it refuses is not written anywhere.
    std::function<bool(const QString &message)> filter;
    QTextStream *stream = nullptr;   // not owned
};

void write(const LogParams &params, const QString &message);

} // namespace ZNQtLog
