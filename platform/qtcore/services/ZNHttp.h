#pragma once

// The HTTP client layer shared by the services.

class ZNHttp {
public:
    static int startup();
    static int shutdown();
    static bool isStarted();
};
