#pragma once

// A bundle: one filter of the stack with its stack items, names, style and
// an optional mask group. Its snapshot ("info") is a dictionary of its
// state and item values (ZNCoreStackKeys.h); reloadInfo validates a
// snapshot completely before it changes anything.

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/stack/ZNCoreStackNode.h"

class ZNCoreStackGroup;
class ZNCoreStackItem;

class ZNCoreStackBundle : public ZNCoreStackNode
{
public:
    explicit ZNCoreStackBundle(const QString &classID);
    ~ZNCoreStackBundle() override;

    // Items.
    ZNCoreStackItem *stackItemWithClassID(const QString &classID) const;
    ZNCoreStackItem *stackItemAt(int index) const;
    // 0, 1026 for null, 1005 when the bundle already has an item of that class.
    int addStackItem(ZNCoreStackItem *item);
    // True when that changed the value; false too for an item of another bundle.
    bool resetStackItemKey(ZNCoreStackItem *item, CFStringRef key);

    // Blending options live in the item "blending_options".
    bool hasBlendingOptions() const;
    bool supportsMask() const { return mSupportsMask; }
    void setSupportsMask(bool supports) { mSupportsMask = supports; }
    ZNCoreStackGroup *maskGroup() const { return mMask.get(); }
    // Makes an empty mask group when there is none. 1026 when the bundle
    // supports no mask.
    int makeMask(ZNCoreStackGroup **outMask = nullptr);
    void removeMask();

    // Names: the class's name (bundleName), a user's name (optional), and
    // what the UI shows (the user's name, else the class's, else the id).
    QString bundleName() const { return mName; }
    void setBundleName(const QString &name);
    QString optionalBundleName() const { return mOptionalName; }
    void setOptionalBundleName(const QString &name);
    QString displayName() const;
    QString presetStyleID() const { return mStyleID; }
    void setPresetStyleID(const QString &styleID);
    // A placeholder is replaced by the next filter added in its group.
    bool placeholder() const { return mPlaceholder; }
    void setPlaceholder(bool placeholder) { mPlaceholder = placeholder; }
    bool canDisable() const { return mCanDisable; }
    void setCanDisable(bool canDisable) { mCanDisable = canDisable; }
    bool parentGroupEnabled() const;
    virtual bool autoAdjust() const { return false; }

    // Snapshots. createInfo and createInfoUndo give the same new dictionary
    // (the state without the mask); 0 or 1026 when out is missing.
    virtual int createInfo(CFDictionaryRef &outInfo) const;
    int createInfoUndo(CFDictionaryRef &outInfo) const { return createInfo(outInfo); }
    // 0 when the snapshot would load; 1005 malformed, 1016 unknown item or key.
    virtual int validateInfo(CFDictionaryRef info, int maskDepth = 0) const;
    // Validates, then applies all of it (a "Mask" entry replaces the mask).
    virtual int reloadInfo(CFDictionaryRef info);
    // The mask group's snapshot, or null when there is no mask (still 0).
    int createMaskInfo(CFDictionaryRef &outInfo) const;
    // Null removes the mask; otherwise validated, then the mask is replaced.
    int reloadMask(CFDictionaryRef maskInfo);

    // Every item back to its defaults, the user's name and style cleared.
    virtual int reset();
    // A deep copy of the same class (made through the class's factory).
    int createCopy(ZNCoreStackBundle **outBundle) const;

protected:
    // Subclasses add their own entries to a snapshot and read them back;
    // validateExtra must accept everything applyExtra will read.
    virtual void writeExtra(CFMutableDictionaryRef) const {}
    virtual int validateExtra(CFDictionaryRef) const { return 0; }
    virtual void applyExtra(CFDictionaryRef) {}

private:
    void setMask(ZNRef<ZNCoreStackGroup> mask);
    ZNRef<ZNCoreStackGroup> mMask;
    QString mName;
    QString mOptionalName;
    QString mStyleID;
    bool mSupportsMask = false;
    bool mPlaceholder = false;
    bool mCanDisable = true;
};

// A bundle of a class this program does not know (from a newer version or
// another product). Its snapshot is kept exactly as it came and written
// back unchanged; it shows no pane and renders nothing.
class ZNCoreStackBundleUnknown : public ZNCoreStackBundle
{
public:
    // info must be a dictionary with a "ClassID" text (retained).
    ZNCoreStackBundleUnknown(const QString &classID, CFDictionaryRef info);
    int createInfo(CFDictionaryRef &outInfo) const override;
    int validateInfo(CFDictionaryRef info, int maskDepth = 0) const override;
    int reloadInfo(CFDictionaryRef info) override;
    int reset() override { return 0; }

private:
    ZNCFRef<CFDictionaryRef> mInfo;
};
