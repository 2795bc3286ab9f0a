#pragma once

// The tools of one catalog or cloud-sync search that tests items against
// filters needing the editor's knowledge. Reference counted. The filters
// that ask these tools come with the catalog searches; until then a tools
// object answers nothing of its own.

#include "platform/core/CBaseCore.h"

class ELToolsForFilter : public CBaseCore
{
public:
    ELToolsForFilter() = default;
};
