#pragma once

// A module's request for a start-up greeting, copied as it waits for a
// running progress to end: the module that asks, a flag the module keeps for
// itself, and what continues the module's start-up once the greeting is
// done with (may be empty).

#include <functional>
#include <string>

struct TYLStartupGreetingContext
{
    std::string pluginID;
    bool flag = false;
    std::function<void()> finished;
};
