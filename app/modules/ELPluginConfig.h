#pragma once

// The small configuration record of one module wrapper: two flags about its
// module. The first is copied from the module's information when the
// wrapper is made; the second is set once the module has been made ready
// and decides whether activating the module shows the main window's right
// drawer strip. In memory only; reference counted with its wrapper.

#include "platform/core/CBaseCore.h"

class ELPluginConfig : public CBaseCore
{
public:
    ELPluginConfig() = default;

    bool infoFlag() const { return mInfoFlag; }
    void setInfoFlag(bool flag) { mInfoFlag = flag; }
    bool showsRightBumper() const { return mShowsRightBumper; }
    void setShowsRightBumper(bool shows) { mShowsRightBumper = shows; }

protected:
    ~ELPluginConfig() override = default;

private:
    bool mInfoFlag = false;
    bool mShowsRightBumper = false;
};
