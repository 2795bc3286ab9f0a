#pragma once

// One photo's rendering for sharing. Shared photos are rendered into a
// temporary folder that the main window makes when it builds its share
// button and deletes with its contents when it closes.

#include "platform/qtcore/ZNQtPath.h"

class ELShareImage
{
public:
    // "TempShareFolder" in the user's application-data folder of the
    // layered editor (a folder path; toUrl() gives its file URL). The
    // folder itself is not made.
    static ZNQtPath shareTempFolder();
};
