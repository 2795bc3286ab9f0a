#pragma once

// The browse module's services for the host framework and the modules.
// The main window makes one at the end of its module start-up and hands it
// to the host as its module object. Every query forwards to the browse
// controller when the browse module runs, so it is safe to call in
// editions without one: queries then answer false or an empty key.
// It also remembers the user's "apply to all" answer of the
// sidecar-conflict question. GUI thread only.

#include "platform/tyl/TYLBrowseServices.h"

#include <functional>

class ELBrowseServices : public TYLBrowseServices
{
public:
    // The two preview sizes of the browse module (preview, big preview);
    // the application supplies them, because they depend on its screens and
    // settings.
    using FitSizesFunction = std::function<void(QSize &preview, QSize &bigPreview)>;
    static void setFitSizesFunction(FitSizesFunction function);

    ELBrowseServices() = default;

    bool gridContainsKey(const ZNExploreKey &key) override;
    bool isInNestedFolderOfView(const ZNExploreKey &key) override;
    void selectItem(const ZNExploreKey &key) override;
    ZNExploreKey mostSelectedKey() override;
    void sidecarConflictChoice(bool &useLocal, bool &useSidecar) override;
    void setSidecarConflictChoice(bool useLocal, bool useSidecar) override;
    // The big preview size; an empty size when no sizes are supplied.
    void previewFitSize(QSize &size) override;
    // 1005 for an empty key; 0 without a browse controller (no image).
    int readCachedPreview(const ZNExploreKey &key, int width, int height, QImage *&image) override;
    // 1005 for an empty guid or no image.
    int storePreviewForGuid(const QString &guid, const QImage *image, const QString &colorProfile,
                            QString &outText) override;

protected:
    ~ELBrowseServices() override = default;

private:
    bool mUseSidecarForAll = false;
    bool mUseLocalForAll = false;
};
