#include "export/outside/BREmbedMetaData.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreItemLocker.h"
#include "platform/qtcore/services/types/ZNExploreMetadataLocker.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

namespace BREmbedMetaData {

int embedMetaData(ZNExploreBaseItem *item, ZNProgressRef progress)
{
    if (!item)
        return ZN_LOG_FAILURE(1005);
    ZNQtPath path;
    ZNExploreMetadataProperties *props = nullptr;
    {
        ZNExploreItemLocker lock(item);
        path = item->path();
        props = item->metadataCopy();
    }
    if (path.isEmpty() || !props) {
        if (props)
            props->Release();
        return ZN_LOG_FAILURE(1005);
    }
    ZNMetaDataRef values = nullptr;
    {
        ZNExploreMetadataLocker lock(props);
        values = props->makeZNMetadataCopy(true);
    }
    props->Release();
    if (!values)
        return ZN_LOG_FAILURE(1002);
    if (progress && ZNProgressGetCancel(progress)) {
        ZNMetaDataRelease(values);
        return 1007;
    }

    CFURLRef url = path.toUrl();
    int code = 0;
    if (path.isJPG()) {
        code = ZNMetaDataWriteJpeg(url, values, 0);
    } else if (path.isTiff() || path.isDNG()) {
        CFDataRef xmp = nullptr;
        code = ZNMetaDataGetXMP(values, &xmp);
        if (code == 0)
            code = ZNMetaDataMergeDng(url, xmp);
        if (xmp)
            CFRelease(xmp);
    } else {
        ZNLogUTF8("Embedding metadata: %s keeps its file as it is.\n", path.fileName().toUtf8().constData());
    }
    if (url)
        CFRelease(url);
    ZNMetaDataRelease(values);
    return code == 0 ? 0 : ZN_LOG_FAILURE(code);
}

} // namespace BREmbedMetaData
