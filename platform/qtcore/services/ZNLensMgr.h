#pragma once

// Lens profiles and the user's per-lens overrides.

class ZNLensMgr {
public:
    static ZNLensMgr *sharedInstance();

    int initialize();
    bool isInitialized() const { return mInitialized; }
    int reconcileOverrides();

private:
    ZNLensMgr() = default;
    bool mInitialized = false;
};
