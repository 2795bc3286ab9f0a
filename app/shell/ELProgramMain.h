#pragma once

#include <functional>

class ELHostConfig;

// The body of main(): loadConfig loads the host configuration (main passes
// the embedded one). Returns the process exit code: the load's result when it
// fails (before any application object or window exists), else the event
// loop's or the failing start-up step's code.
int ELProgramMain(int argc, char **argv, const std::function<int(ELHostConfig *)> &loadConfig);
