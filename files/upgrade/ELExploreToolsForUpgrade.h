#pragma once

// What the catalog upgrade needs of the program: the non-destructive
// service's parameters, through which it reads and rewrites the photo
// settings of the old catalog. Reference counted.

#include "platform/core/CBaseCore.h"

class ZNNDServiceParams;

class ELExploreToolsForUpgrade : public CBaseCore
{
public:
    // Keeps a reference on the parameters (which may be null).
    explicit ELExploreToolsForUpgrade(ZNNDServiceParams *params);
    ~ELExploreToolsForUpgrade() override;

    ZNNDServiceParams *params() const { return mParams; }

private:
    ZNNDServiceParams *mParams = nullptr;
};
