#pragma once

// One layered document's stacks: its layers (each with its own filter
// stack), the target layer, archives of the whole document, copies and
// listeners. The model belongs to the GUI thread; a copy made there may be
// saved or shown elsewhere while the original changes.
//
// It also serves the photo-settings cache, which only keeps a stored
// archive's parts to track the cache references of a photo's stack.
//
// As a view's data provider it gives render graphs of the composite of its
// visible layers.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNGeometry.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/ZNCoreViewDataProvider.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QByteArray>
#include <cstdint>
#include <QtCore/QList>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

struct ZNImage;
typedef ZNImage *ZNImageRef;
struct ZNDoc;
typedef ZNDoc *ZNDocRef;
class ZNCoreImage;
class ZNCoreStackBundle;
class ZNCoreStackCreateImageParams;
class ZNCoreStackCtrlr;
class ZNCoreStackLayer;
class ZNCoreStackListener;
class ZNCoreStackNode;
class ZNPhotoSettingsCacheMgr;

class ZNCoreStackDocCtrlr : public CBaseCore, public ZNCoreViewDataProvider {
public:
    ZNCoreStackDocCtrlr();
    ~ZNCoreStackDocCtrlr() override;

    // One reference count for both faces.
    int AddRef() override { return CBaseCore::AddRef(); }
    int Release() override { return CBaseCore::Release(); }

    // Keeps the archive's parts for the cache references. 0, or 1026 when
    // there are none.
    int loadFromArchive(const QList<QByteArray> &archiveParts);
    bool isLoaded() const { return mLoaded; }
    // Registers the stack's cache references with the manager, or takes
    // them away. 0, or 1006 when nothing is loaded and 1026 for a null
    // manager.
    int resolveCacheRefs(ZNPhotoSettingsCacheMgr *manager);
    int removeCacheRefs(ZNPhotoSettingsCacheMgr *manager);

    // Layers.
    int numLayers() const { return int(mLayers.size()); }
    ZNCoreStackLayer *layerAtIndex(int index) const;
    int indexOfLayer(const ZNCoreStackLayer *layer) const;
    // A new layer with an empty stack of this document's kind (not inserted).
    int createLayer(const QString &name, ZNCoreStackLayer **outLayer) const;
    // 0, 1026 null or already in, 1006 bad index or too many layers.
    int insertLayer(ZNCoreStackLayer *layer, int index);
    int removeLayer(int index);
    int moveLayer(int from, int to);

    // Target.
    ZNCoreStackLayer *targetLayer() const;
    int targetLayerIndex() const { return mTargetLayer; }
    int setTargetLayer(int index);
    // The target layer's stack, its target bundle, and the target node
    // (the bundle, else the layer's stack has none).
    ZNCoreStackCtrlr *docStackCtrlr() const;
    ZNCoreStackBundle *targetBundle() const;
    ZNCoreStackNode *target() const;

    // Archives: a versioned XML property list of every layer's stack.
    int createArchive(CFDataRef &outArchive) const;
    // The same without view state (targets), so that archives of equal
    // documents are CFEqual.
    int createArchiveForComparison(CFDataRef &outArchive) const;
    // Validates everything first; 1026 null, 1005 no property list, a
    // foreign or newer format, too large or deep, or a malformed stack.
    int loadArchive(CFDataRef archive);

    // A deep, independent copy of the same kind, without listeners (the
    // layers' pixels and masks shared: they never change).
    int createCopy(ZNCoreStackDocCtrlr **outCopy) const;

    // Pixels and render graphs (on the model's thread; see
    // ZNCoreStackCtrlr::createImage).
    //
    // Gives the layer new base pixels (16-bit RGB or RGBA in the working
    // space, retained and never to be written again; other depths are
    // widened into a copy) turned upright by orientation (1..8). Index numLayers() first appends a layer (named
    // after the document's file). 1026 null pixels, 1006 a bad index or
    // orientation, 1025 pixels that are not RGB.
    int setLayerPixels(int layerIndex, ZNImageRef base16, int orientation);
    // The composite of the visible layers with pixels, bottom (index 0) to
    // top, each blended over those below with its opacity (times its
    // enabled mask, per pixel) and blend mode; one layer at full opacity
    // without a mask is its stack's graph. 1026 no out argument,
    // 1006 an unknown image type, 1005 no visible layer has pixels.
    int createImage(const ZNCoreStackCreateImageParams &params, ZNCoreImage **outImage) override;
    // The same over the layers given (indexes, in any order; composited
    // bottom to top), visible or not. 1006 a bad index.
    int createImageForLayers(const ZNCoreStackCreateImageParams &params, const QList<int> &layerIndexes,
                             ZNCoreImage **outImage);
    // The target layer's rectangles (or, when it has no pixels, the first
    // layer's with pixels); empty without pixels.
    ZNRect origImageRectAt100() const override;
    ZNRect filteredImageRectAt100() const override;
    // The union of the layers' rectangles at 100 %.
    ZNRect canvasRect100() const;
    bool imageLoaded() const override;
    // Drops every kept tile of earlier renders.
    void invalidateCache() override;

    // A bundle of one of the layers changed: its stack is shown again and
    // the document's listeners hear of it. 1026 null or foreign.
    int bundleChanged(ZNCoreStackBundle *bundle);
    // What the stacks need beyond the photo: model folders of the noise
    // reduction ("denoise-<id>", "deblur-<id>") and lens profiles
    // ("lens:<profile>"), sorted, each once.
    QStringList requiredAssets() const;

    void addListener(ZNCoreStackListener *listener);
    void removeListener(ZNCoreStackListener *listener);
    // Listeners hear of changes while broadcasting is on (the default).
    // Whoever configures the document in many steps (a settings migration)
    // turns it off for the duration, and must turn it back on.
    void setBroadcastMessages(bool on) { mBroadcast = on; }
    bool broadcastMessages() const { return mBroadcast; }

    QString docPath() const { return mDocPath; }
    void setDocPath(const QString &path) { mDocPath = path; }
    // The photo's catalog key and the name the editor shows for it (the
    // file name when none was given); copies keep both.
    ZNExploreKey docKey() const { return mDocKey; }
    void setDocKey(const ZNExploreKey &key) { mDocKey = key; }
    QString docName() const;
    void setDocName(const QString &name) { mDocName = name; }
    // The document's settings are stored with its photo (set by a settings
    // save once it succeeded); copies keep the mark.
    bool hasArchive() const { return mHasArchive; }
    void setHasArchive(bool has) { mHasArchive = has; }

    // Native documents. A new document (one reference in outDoc) of the
    // canvas in the working space at 16 bits: per layer, bottom first, its
    // base pixels turned upright, name, blend, opacity, visibility, bounds
    // (the canvas) and mask (with its enabled state). withSettings adds to
    // each layer one smart item holding its stack's archive and gives the
    // document this document's archive as photo settings; withComposite
    // renders the composite of the visible layers into the document's
    // composite image. 1005 when no layer has pixels (all layers of a saved
    // document need them).
    int createNativeDoc(bool withSettings, bool withComposite, ZNDocRef &outDoc);
    // The blend modes of the stack layers (0 normal, as the blending
    // options number them) against the documents' four-character codes;
    // unknown codes are normal.
    static int blendModeFromFourCC(uint32_t code);
    static uint32_t fourCCFromBlendMode(int mode);

protected:
    virtual ZNCoreStackCtrlr *createStackCtrlr() const;
    virtual ZNCoreStackDocCtrlr *createEmpty() const { return new ZNCoreStackDocCtrlr; }

private:
    int writeArchive(CFDataRef &outArchive, bool forComparison) const;
    ZNCoreStackCtrlr *rectSourceStack() const;
    int compositeLayers(const ZNCoreStackCreateImageParams &params, const std::vector<int> &indexes,
                        ZNCoreImage **outImage) const;
    void notifyDocChanged();
    void notifyTargetChanged();

    std::vector<ZNRef<ZNCoreStackLayer>> mLayers;
    int mTargetLayer = -1;
    std::vector<ZNCoreStackListener *> mListeners;
    QString mDocPath;
    ZNExploreKey mDocKey;
    QString mDocName;
    QList<QByteArray> mArchive;
    bool mLoaded = false;
    bool mBroadcast = true;
    bool mHasArchive = false;
};
