#include "rawengine/core/ZNRawDebug.h"

#include "rawengine/core/RawkitStartup.h"

#include <QtCore/QLoggingCategory>

namespace {

// Two categories, one per state of the switch, so that the filtering of a
// stream is fixed when it is made and never changes under another thread.
const QLoggingCategory &category(bool enabled)
{
    static const QLoggingCategory on("rawkit.debug", QtDebugMsg);
    static const QLoggingCategory off("rawkit.quiet", QtCriticalMsg);
    return enabled ? on : off;
}

} // namespace

QDebug znrawDebug()
{
    return QMessageLogger().debug(category(getZNRawDebug()));
}
