#pragma once

// Drives the main window's filmstrip while photos opened directly are
// edited: the strip lists the photos of the result view the start module
// hands over, their thumbnails are rendered by the preview service (800 ×
// 600, cached on disk under the browse model's parameters), and picking one
// opens it in the active module.
//
// Thumbnail jobs finish on the preview service's threads: the state they
// touch lives in a shared block guarded by its own mutex, so a job that ends
// after the leader is gone finds it marked closed and does nothing. The
// listener is set and told of list changes on the GUI thread; a finished job
// tells it of its item from the worker, under that mutex, so the listener
// must hand the news on (queued) rather than call back into the leader.

#include "platform/tyl/IFilmstripLeader.h"

#include <QtCore/QMutex>
#include <QtCore/QObject>

#include <functional>
#include <memory>

class BRModelAdaptor;
struct ZNPreviewSvcJobResult;

class ZNStandaloneEditFilmstripLeader : public QObject, public IFilmstripLeader
{
    Q_OBJECT
public:
    // Opens a photo in the active module: 0 or an error code.
    using OpenHandler = std::function<int(const ZNExploreKey &key)>;
    // The size thumbnails are rendered at.
    static constexpr int kPreviewWidth = 800;
    static constexpr int kPreviewHeight = 600;

    // editHandler: the in-place edit handler the strip's items get
    // (retained; may be null).
    explicit ZNStandaloneEditFilmstripLeader(VemoBrowserItemEditHandler *editHandler = nullptr);

    // Not owned; set by the owner right after construction.
    void setModel(BRModelAdaptor *model) { mModel = model; }
    BRModelAdaptor *model() const { return mModel; }
    void setOpenHandler(OpenHandler handler) { mOpenHandler = std::move(handler); }
    void setDoubleClickCallback(std::function<void(const ZNExploreKey &)> callback)
    {
        mDoubleClickCallback = std::move(callback);
    }

    // Shows the view (retained; the old one is released) and tells the
    // strip its items changed.
    void setFilmstrip(ZNExploreResultView *view);
    void setResultView(ZNExploreResultView *view) { setFilmstrip(view); }
    // The photo changed: its thumbnail is rendered again.
    void refreshPhoto(const ZNExploreKey &key);
    // Repaints the photo's cell.
    void refreshViews(const ZNExploreKey &key);
    // Queues the photo's thumbnail unless one is queued already; 0 or an
    // error code.
    int queuePreview(const ZNExploreKey &key, const QSize &size);

    // IFilmstripLeader
    ZNExploreResultView *resultView() override { return mResultView; }
    QImage imageForItem(const ZNExploreKey &key, const QSize &size, ZNRenderContext *renderContext, bool flag,
                        bool *outValid, int *outSerial, int *outExtra) override;
    QString labelForItem(const ZNExploreKey &key, int labelType) override;
    ZNExploreKey parent(const ZNExploreKey &) override { return ZNExploreKey(); }
    bool isContainer(const ZNExploreKey &) override { return false; }
    bool isVideo(const ZNExploreKey &) override { return false; }
    ZNQtPath getObjectPathByID(const ZNExploreKey &key) override;
    ZNExploreKey getObjectIDByPath(const ZNQtPath &) override { return ZNExploreKey(); }
    int serialForKey(const ZNExploreKey &) override { return 0; }
    void setListener(Listener *listener) override;
    void itemClicked(const ZNExploreKey &key) override;
    void itemDoubleClicked(const ZNExploreKey &key) override;
    VemoBrowserItemEditHandler *editHandler() override { return mEditHandler; }
    QAbstractItemDelegate *createMetadataDelegate() override { return nullptr; }
    void setPurgeable(const std::vector<ZNExploreKey> &, bool) override {}
    bool isActive() override { return false; }

protected:
    ~ZNStandaloneEditFilmstripLeader() override;

private:
    struct PreviewState;

    static void onPreviewJobDone(const std::shared_ptr<PreviewState> &state, const ZNPreviewSvcJobResult &result);

    ZNExploreResultView *mResultView = nullptr;
    BRModelAdaptor *mModel = nullptr;
    VemoBrowserItemEditHandler *mEditHandler = nullptr;
    OpenHandler mOpenHandler;
    std::function<void(const ZNExploreKey &)> mDoubleClickCallback;
    std::shared_ptr<PreviewState> mPreview;
    QMutex mOpenMutex;
};
