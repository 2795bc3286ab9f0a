#pragma once

// Turns SIGTERM and SIGINT (a session logout, kill, Ctrl+C in a terminal)
// into an orderly quit of the event loop, so that shutdown steps run and
// settings are written as when the last window closes.
namespace ZNTerminationHandler {

// Installs the handlers; needs a QCoreApplication. Safe to call twice.
void install();

} // namespace ZNTerminationHandler
