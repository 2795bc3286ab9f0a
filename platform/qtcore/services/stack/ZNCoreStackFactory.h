#pragma once

// What the stack model knows of its classes, process-wide and thread-safe:
// bundle information per group class (names, pane weight, picker flags and
// the bundle's item classes), node factories of bundle subclasses, and the
// builders that turn snapshots back into groups and bundles.

#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class ZNCoreStackBundle;
class ZNCoreStackGroup;
class ZNCoreStackNode;

class ZNCoreStackBundleInfo : public CBaseCore
{
public:
    explicit ZNCoreStackBundleInfo(const QString &classID) : mClassID(classID) {}

    const QString &classID() const { return mClassID; }
    QString bundleName() const { return name; }
    QString bundleDescription() const { return description; }
    QStringList bundleKeywords() const { return keywords; }
    QString thumbnailCopyright() const { return copyright; }
    QString categoryType() const { return category; }
    QString categoryName() const { return categoryDisplayName; }

    QString name;
    QString description;
    QStringList keywords;
    QString copyright;
    QString category;
    QString categoryDisplayName;
    int weight = 0;                   // pane order; -1: the class has no pane
    bool singleInstance = false;
    bool hiddenFromPicker = false;
    int pickerGroup = 0;
    bool placeholderClass = false;
    bool headerNameEditable = false;
    // What a new bundle of the class gets.
    QStringList itemClassIDs;
    bool permanent = false;
    bool canDisable = true;
    bool supportsMask = false;
    bool enabledByDefault = true;
    bool visible = true;

private:
    QString mClassID;
};

// The bundle classes that one group class offers.
class ZNCoreStackBundleInfoMgr : public CBaseCore
{
public:
    explicit ZNCoreStackBundleInfoMgr(const QString &groupClassID) : mGroupClassID(groupClassID) {}
    const QString &groupClassID() const { return mGroupClassID; }
    // Takes a reference; a class given twice replaces its entry.
    void addInfo(ZNCoreStackBundleInfo *info);
    ZNCoreStackBundleInfo *infoWithClassID(const QString &classID) const;
    QStringList classIDs() const;

private:
    QString mGroupClassID;
    QList<ZNRef<ZNCoreStackBundleInfo>> mInfos;
};

namespace ZNCoreStackFactory {

// Files the manager under its group class (replacing an earlier one). 0 or
// 1026 for null.
int registerBundleInfoMgr(ZNCoreStackBundleInfoMgr *mgr);
// Not retained; they live as long as the registration.
ZNCoreStackBundleInfoMgr *bundleInfoMgr(const QString &groupClassID);
ZNCoreStackBundleInfo *bundleInfo(const QString &groupClassID, const QString &classID);
// The first information of the class in any group.
ZNCoreStackBundleInfo *anyBundleInfo(const QString &classID);

using NodeFactory = std::function<ZNCoreStackBundle *()>;
// A bundle subclass for the class id (replacing an earlier one).
void registerNode(const QString &classID, NodeFactory factory);
bool isKnownBundleClass(const QString &classID);
// A new bundle of the class with the items and flags of its information
// (the group's, else any group's). 0, or 1016 for an unknown class or an
// item class without a filter description.
int createBundle(const QString &groupClassID, const QString &classID, ZNCoreStackBundle **outBundle);

// Checks a property list from outside against the caps (nesting, entry
// counts, text lengths). 0 or 1005.
int checkShape(CFTypeRef plist, int maxDepth);
// Builds a group or a bundle from its snapshot, validated; classes that
// are not known become ZNCoreStackBundleUnknown and are added to unknown.
// 0, 1005 malformed, 1016 unknown item or key of a known class.
int createGroupFromInfo(CFDictionaryRef info, int maskDepth, ZNCoreStackGroup **outGroup, QStringList *unknown);
int createBundleFromInfo(CFDictionaryRef info, const QString &groupClassID, int maskDepth,
                         ZNCoreStackBundle **outBundle, QStringList *unknown);
// Logs each class id once per process; returns the ids that were new.
QStringList reportUnknownClasses(const QStringList &classIDs);

} // namespace ZNCoreStackFactory
