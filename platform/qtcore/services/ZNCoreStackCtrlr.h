#pragma once

// The controller of one filter stack (the stack of one layer): its groups
// of bundles, the target bundle, live updates while a control is dragged,
// the listeners, snapshots, archives and copies.
//
// The model belongs to the thread that made the controller (the GUI
// thread). Work elsewhere takes a copy there (createCopy) and touches only
// that. Listener calls always arrive on the controller's own thread: a
// notification raised elsewhere is queued to it.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNGeometry.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackChangeMsg.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <memory>
#include <vector>

class QObject;
class ZNCoreImage;
class ZNCoreStackBundleInfo;
class ZNCoreStackCreateImageParams;
class ZNCoreStackListener;
class ZNCoreStackMips;

class ZNCoreStackCtrlr : public CBaseCore
{
public:
    // Whether new raw photos start with lens correction on.
    static void setDefaultApplyLensCorrectionRawDefault(bool apply);
    static bool defaultApplyLensCorrectionRawDefault();
    // The "Filter targeting:" diagnostic records.
    static void setLogUITargeting(bool log);
    static bool logUITargeting();

    ZNCoreStackCtrlr();
    ~ZNCoreStackCtrlr() override;

    // Groups.
    int numGroups() const;
    ZNCoreStackGroup *groupAtIndex(int index) const;
    ZNCoreStackGroup *groupWithClassID(const QString &classID) const;
    // The group of the class, made (and appended, with a notification)
    // when missing.
    ZNCoreStackGroup *ensureGroup(const QString &classID, bool permanent = false);
    int indexOfGroup(const ZNCoreStackGroup *group) const;
    // True when the node lies in this stack (masks included).
    bool containsNode(const ZNCoreStackNode *node) const;
    // The first bundle of the class in any group, or null.
    ZNCoreStackBundle *bundleWithClassID(const QString &classID) const;

    // Classes.
    ZNCoreStackBundleInfo *bundleInfoWithClassID(const QString &groupClassID, const QString &classID) const;
    // A new bundle of a known class; 1016 for an unknown one.
    int createBundle(const QString &groupClassID, const QString &classID, ZNCoreStackBundle **outBundle) const;

    // Mutations; each tells the listeners with one change message.
    // index -1 appends. 1026 null or foreign group, 1006 bad index.
    int insertBundle(ZNCoreStackGroup *group, ZNCoreStackBundle *bundle, int index, bool makeTarget = false,
                     const QString &context = QString());
    // 1026 null or not in the group, 1006 a permanent bundle.
    int removeBundle(ZNCoreStackGroup *group, ZNCoreStackBundle *bundle, int *outIndex = nullptr,
                     const QString &context = QString());
    int moveBundle(ZNCoreStackGroup *group, int from, int to, const QString &context = QString());
    // Validates the snapshot, then applies all of it. 1026 for a null
    // bundle or one of another stack.
    virtual int reloadBundle(ZNCoreStackBundle *bundle, CFDictionaryRef info, const QString &context = QString());
    // Null removes the mask.
    int reloadBundleMask(ZNCoreStackBundle *bundle, CFDictionaryRef maskInfo, const QString &context = QString());
    int resetBundle(ZNCoreStackBundle *bundle, const QString &context = QString());
    // The user's name cleared: the class's name shows again.
    int resetBundleName(ZNCoreStackBundle *bundle);
    // Resets the bundle to the defaults of the class named name. The caller
    // names the class it means to reset so that a bundle of another class
    // put in its place meanwhile is left alone: 1005 when name is not the
    // bundle's class id.
    int resetBundleName(ZNCoreStackBundle *bundle, const QString &name, const QString &context = QString());
    int setNodeEnabled(ZNCoreStackNode *node, bool enabled, bool *changed = nullptr);

    // Target.
    ZNCoreStackBundle *targetBundle() const { return mTarget.get(); }
    // Null clears; 1026 for a bundle of another stack.
    int setTargetBundle(ZNCoreStackBundle *bundle);

    // Live updates while a control is dragged; they nest. endLiveUpdate
    // answers true when the outermost one ends after something changed
    // (a full render is due then).
    void beginLiveUpdate(ZNCoreStackBundle *bundle);
    bool endLiveUpdate();
    bool inLiveUpdate() const { return mLiveDepth > 0; }
    ZNCoreStackBundle *liveBundle() const { return mLiveBundle.get(); }
    void markAllDirty(bool dirty);
    bool allDirty() const { return mAllDirty; }
    // Tells the listeners that the stack should be shown again.
    void stackChanged(bool live);
    // Delivers a change message to the listeners (queued to the model's
    // thread when called elsewhere).
    void postChangeMsg(const ZNCoreStackChangeMsg &message);

    // Not owned; a listener removes itself before it goes.
    void addListener(ZNCoreStackListener *listener);
    void removeListener(ZNCoreStackListener *listener);

    // Snapshots: {"Groups": [...], "TargetGroup", "TargetBundle"}.
    int createInfo(CFDictionaryRef &outInfo) const;
    // Builds the whole stack from the snapshot and swaps it in only when
    // all of it is valid. 1005 malformed, 1016 unknown item or key.
    int reloadInfo(CFDictionaryRef info, const QString &context = QString());
    // A versioned XML property list. 0, or 1026 for no out value.
    int createArchive(CFDataRef &outArchive) const;
    // 1026 null, 1005 no property list, too large, too deep, a foreign or
    // newer format, or a malformed stack; nothing is changed then.
    int loadArchive(CFDataRef archive);
    bool hasArchive() const { return mHasArchive; }
    // Classes of the last load that this program does not know.
    QStringList unsupportedBundles() const { return mUnsupported; }
    // A deep, independent copy (same controller class) without listeners.
    int createCopy(ZNCoreStackCtrlr **outCopy) const;

    // Pixels: the layer's base pixels and their levels. Pixels never change
    // once handed over, so copies of the stack share them. setMips retains
    // (null: no pixels) and tells the listeners that the stack is to be
    // shown again.
    void setMips(ZNCoreStackMips *mips);
    ZNCoreStackMips *mips() const { return mMips.get(); }
    bool hasPixels() const;
    // How the photo is turned upright, 1..8 as in Exif (applied right after
    // the pixels, before every bundle); 1 by default. 1006 outside 1..8.
    int orientation() const { return mOrientation; }
    int setOrientation(int orientation);

    // Render graphs, built from the stack as it is now (on the model's
    // thread): the graph holds copies of everything it reads, so it may be
    // rendered on any thread while the stack goes on changing. Building
    // one never changes the stack.
    //
    // The graph of the request (retained for the caller): the pixels at
    // the request's complete scale factor, turned upright, then for each
    // enabled group in order each enabled, visible, non-temporary bundle's
    // filters, blended over the bundle's input by its blending options.
    // The image type chooses the part of the stack (see
    // ZNCoreStackCreateImageParams); "before" leaves the AI noise reduction
    // out. The graph is named after the request's render id (its name
    // without one); pixel jobs tag their cache tiles with it. 1026 no out
    // argument, 1005 no pixels, 1006 an unknown image type, 1016 a filter
    // class without description.
    virtual int createImage(const ZNCoreStackCreateImageParams &params, ZNCoreImage **outImage) const;
    // The same by name ("full_stack", "original_image",
    // "original_image_with_heal"); 1016 for any other name.
    virtual int createNamedImage(const QString &name, const ZNCoreStackCreateImageParams &params,
                                 ZNCoreImage **outImage) const;
    // The pixels' level for the magnification as a graph source (not
    // turned upright). 1026 no out argument, 1005 no pixels or mag <= 0.
    virtual int baseImageForMag(const QString &renderID, double mag, ZNCoreImage **outImage) const;
    // The photo's rectangle at 100 % turned upright, and the full stack's
    // rendered rectangle at 100 %; empty without pixels.
    virtual ZNRect origImageRectAt100() const;
    virtual ZNRect filteredImageRectAt100() const;
    // The threads a render may use.
    static int maxCPUCount();
    // Whether createImage takes the image type.
    static bool knownImageType(const QString &imageType);

    // A closed controller's queued work is dropped.
    void close();
    bool isClosed() const { return !*mAlive; }
    std::shared_ptr<std::atomic<bool>> aliveToken() const { return mAlive; }

    // The model's thread.
    bool onModelThread() const;

    // Builds the stack's groups from a snapshot's "Groups" (shared with the
    // document controller's archives).
    static int buildGroupsFromInfo(CFDictionaryRef info, std::vector<ZNRef<ZNCoreStackGroup>> &groups,
                                   QStringList *unknown);

protected:
    // An empty controller of the same class, for copies.
    virtual ZNCoreStackCtrlr *createEmpty() const { return new ZNCoreStackCtrlr; }
    // After a whole stack was loaded or copied in.
    virtual void stackDidLoad() {}
    // Nodes a subclass puts right over the base pixels of a request's graph
    // (before the orientation and every bundle); image is the source node
    // and becomes the last node added. 0 or a code that fails the request.
    virtual int appendBaseFilters(const ZNCoreStackCreateImageParams &params, ZNRef<ZNCoreImage> &image) const
    {
        (void)params;
        (void)image;
        return 0;
    }
    void replaceGroups(std::vector<ZNRef<ZNCoreStackGroup>> groups);
    void deliver(const ZNCoreStackChangeMsg &message);
    void deliverStackChanged(bool live);
    ZNCoreStackNode *root() const { return mRoot.get(); }

private:
    template <typename F>
    void onModelThreadDo(F &&f);

    ZNRef<ZNCoreStackNode> mRoot;
    ZNRef<ZNCoreStackMips> mMips;
    int mOrientation = 1;
    ZNRef<ZNCoreStackBundle> mTarget;
    ZNRef<ZNCoreStackBundle> mLiveBundle;
    int mLiveDepth = 0;
    bool mLiveChanged = false;
    bool mAllDirty = false;
    bool mHasArchive = false;
    QStringList mUnsupported;
    std::vector<ZNCoreStackListener *> mListeners;
    QObject *mNotifier = nullptr;   // lives on the model's thread
    bool mInQueuedCall = false;
    std::shared_ptr<std::atomic<bool>> mAlive;
};
