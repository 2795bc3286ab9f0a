#include "files/utils/ELFileUtils.h"

QStringList ELFileUtils::metadataFileExtensions()
{
    return {QStringLiteral("xmp"), QStringLiteral("corvel"), QStringLiteral("corvelx")};
}
