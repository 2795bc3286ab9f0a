#include "platform/qtcore/services/ZNPreviewSvcParams.h"

#include "platform/qtcore/services/ZNImageCacheCollection.h"

ZNPreviewSvcParams::ZNPreviewSvcParams(const ZNPreviewSvcParams &other)
    : path(other.path), size(other.size), key(other.key), guid(other.guid), requester(other.requester),
      priority(other.priority)
{
    ZNReplaceReference(mDiskCache, other.mDiskCache);
}

ZNPreviewSvcParams &ZNPreviewSvcParams::operator=(const ZNPreviewSvcParams &other)
{
    path = other.path;
    size = other.size;
    key = other.key;
    guid = other.guid;
    requester = other.requester;
    priority = other.priority;
    ZNReplaceReference(mDiskCache, other.mDiskCache);
    return *this;
}

ZNPreviewSvcParams::~ZNPreviewSvcParams()
{
    ZNReplaceReference(mDiskCache, nullptr);
}

void ZNPreviewSvcParams::setDiskCacheCollection(ZNImageCacheCollection *collection)
{
    ZNReplaceReference(mDiskCache, collection);
}
