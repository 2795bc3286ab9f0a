#pragma once

// Makes the tools that catalog and cloud-sync searches use to test items
// against filters that need the editor's knowledge (whether a photo has
// edits of a given kind, say). Reference counted; the services that take
// one add their own reference.

#include "platform/qtcore/services/IZNToolsForFilterFactory.h"

class ELToolsForFilter;

class ELToolsForFilterFactory : public IZNToolsForFilterFactory
{
public:
    ELToolsForFilterFactory() = default;

    // A new tools object for one search, with one reference for the caller.
    ELToolsForFilter *createToolsForFilter() const;
};
