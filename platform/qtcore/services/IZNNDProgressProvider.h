#pragma once

// A progress display for the settings service's long operations, supplied
// by the module that starts them. Reference counted.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNProgressRef.h"

#include <QtCore/QString>

class IZNNDProgressProvider : public CBaseCore {
public:
    ~IZNNDProgressProvider() override = default;

    // Shows the display with title, with or without a cancel button, and
    // returns the progress record that the worker reports to.
    virtual ZNProgressRef beginProgress(const QString &title, bool cancellable) = 0;
    // Runs the display modally until endProgress is called.
    virtual int runProgress() = 0;
    // Ends the display; callable from any thread, more than once.
    virtual void endProgress() = 0;
};
