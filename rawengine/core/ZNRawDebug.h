#pragma once

// The engine's diagnostic stream. Text written to it reaches the message
// log only while the engine debug switch (setZNRawDebug) is on; otherwise it
// is dropped. None of it is a user message.

#include "rawengine/core/RawkitExport.h"

#include <QtCore/QDebug>

RAWKIT_EXPORT QDebug znrawDebug();
