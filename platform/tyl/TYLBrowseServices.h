#pragma once

// What the plug-in host framework and the modules ask of the browse module
// without knowing its classes. The program implements it once and hands it
// to the host as its module object. Reference counted.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

class QImage;
class QSize;
class QString;

class TYLBrowseServices : public CBaseCore
{
public:
    ~TYLBrowseServices() override = default;

    virtual bool gridContainsKey(const ZNExploreKey &key) = 0;
    virtual bool isInNestedFolderOfView(const ZNExploreKey &key) = 0;
    virtual void selectItem(const ZNExploreKey &key) = 0;
    virtual ZNExploreKey mostSelectedKey() = 0;
    // The remembered "apply to all" answer of the sidecar-conflict question.
    virtual void sidecarConflictChoice(bool &useLocal, bool &useSidecar) = 0;
    virtual void setSidecarConflictChoice(bool useLocal, bool useSidecar) = 0;
    virtual void previewFitSize(QSize &size) = 0;
    // image receives a new image owned by the caller, or null.
    virtual int readCachedPreview(const ZNExploreKey &key, int width, int height, QImage *&image) = 0;
    virtual int storePreviewForGuid(const QString &guid, const QImage *image, const QString &colorProfile,
                                    QString &outText) = 0;
};
