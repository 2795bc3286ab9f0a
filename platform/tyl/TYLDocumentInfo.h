#pragma once

// The document a module has open: its catalog key, path and name.

#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QString>

struct TYLDocumentInfo
{
    ZNExploreKey key;
    QString path;
    QString name;
};
