#pragma once

// One record of the non-destructive settings service: a photo's edit
// settings under one settings key, or a preset or style. The service stores
// every field; the data is opaque to it and kept byte for byte.
//
// Reference counted (a new record holds one reference for its creator). A
// record is a value handed from one owner to the next: the service stores
// and hands out copies, so no record is ever written on two threads, and the
// accessors take no lock.

#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/types/ZNNDUsage.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

class ZNNDPresetWrapper : public CBaseCore {
public:
    // The keys of toVariantMap; a sidecar stores a record under these.
    static const char *const kKeyName;
    static const char *const kKeyUUID;
    static const char *const kKeyUsage;
    static const char *const kKeyFactory;
    static const char *const kKeyVisibleToUser;
    static const char *const kKeyUserHidden;
    static const char *const kKeyPluginIDs;
    static const char *const kKeyCategories;
    static const char *const kKeyCreated;
    static const char *const kKeyModified;
    static const char *const kKeyMachine;
    static const char *const kKeyAuthor;
    static const char *const kKeyData;

    // Created and modified are the current UTC time.
    ZNNDPresetWrapper();
    ~ZNNDPresetWrapper() override;

    const QString &name() const { return mName; }
    void setName(const QString &name) { mName = name; }

    // An 8-bit id text; empty until the record is first stored as a preset.
    const QByteArray &uuid() const { return mUUID; }
    const QByteArray &getUUID() const { return mUUID; }
    void setUUID(const QByteArray &uuid) { mUUID = uuid; }
    void setUUID(const QString &uuid) { mUUID = uuid.toUtf8(); }

    ZNNDUsage usage() const { return mUsage; }
    void setUsage(int usage) { mUsage = ZNNDUsage(usage); }

    // Built in (shipped with the program), as opposed to made by the user.
    bool isFactory() const { return mFactory; }
    bool isFactoryPreset() const { return mFactory; }
    void setFactory(bool factory) { mFactory = factory; }

    bool isVisibleToUser() const { return mVisibleToUser; }
    void setVisibleToUser(bool visible) { mVisibleToUser = visible; }
    bool isUserHidden() const { return mUserHidden; }
    void setUserHidden(bool hidden) { mUserHidden = hidden; }

    // The modules the record belongs to.
    const QList<QByteArray> &pluginID() const { return mPluginIDs; }
    void setPluginID(const QList<QByteArray> &ids) { mPluginIDs = ids; }

    // The categories (by uuid) the record is a member of, without repeats.
    const QList<QByteArray> &categoryMemberships() const { return mCategories; }
    void setCategoryMembership(const QByteArray &categoryUUID);
    void setCategoryMemberships(const QList<QByteArray> &categoryUUIDs);
    void addCategoryMembership(const QByteArray &categoryUUID);
    void removeCategoryMembership(const QByteArray &categoryUUID);
    bool isMemberOfCategory(const QByteArray &categoryUUID) const { return mCategories.contains(categoryUUID); }

    // UTC times.
    const QDateTime &created() const { return mCreated; }
    void setCreated(const QDateTime &time) { mCreated = time.toUTC(); }
    const QDateTime &modified() const { return mModified; }
    void setModified(const QDateTime &time) { mModified = time.toUTC(); }

    // The computer on which the record was last edited (ZNNDService::machineUUID).
    const QString &lastEditMachineUUID() const { return mMachine; }
    void setLastEditMachineUUID(const QString &machine) { mMachine = machine; }
    const QString &author() const { return mAuthor; }
    void setAuthor(const QString &author) { mAuthor = author; }

    // The stored body. data() follows the get rule: the reference stays the
    // record's and is valid until the next setData or the record's end.
    // setData keeps the bytes as they are now (a mutable data changed later
    // does not change the record); copy is accepted for the callers' sake,
    // the bytes are never shared for writing either way.
    CFDataRef data() const { return mData; }
    QByteArray dataBytes() const;
    bool hasData() const;
    void setData(CFDataRef data, bool copy = false);
    void setData(const QByteArray &bytes);

    // Settings the service has quarantined because they crashed the program
    // once: handed out so that the caller can reset them, never applied.
    bool isLoadable() const { return !mNotLoadable; }
    void setNotLoadable(bool notLoadable) { mNotLoadable = notLoadable; }

    // A new record with every field equal to this one's; the caller owns
    // its one reference. The int form gives 0, or 1005 with no out.
    ZNNDPresetWrapper *deepCopy() const;
    int deepCopy(ZNNDPresetWrapper *&out) const;

    // Every stored field, for sidecars (the quarantine mark is this
    // computer's and is left out).
    QVariantMap toVariantMap() const;
    // The record described by map, or null with *error 1001 when a known key
    // has a value of the wrong type. Missing keys keep their defaults and
    // unknown keys are ignored, so older and newer writers interoperate.
    static ZNNDPresetWrapper *createFromVariantMap(const QVariantMap &map, int *error);

    // Field-by-field equality (the quarantine mark included).
    bool equals(const ZNNDPresetWrapper &other) const;

private:
    QString mName;
    QByteArray mUUID;
    ZNNDUsage mUsage = kZNNDUsagePhotoSettings;
    bool mFactory = false;
    bool mVisibleToUser = true;
    bool mUserHidden = false;
    bool mNotLoadable = false;
    QList<QByteArray> mPluginIDs;
    QList<QByteArray> mCategories;
    QDateTime mCreated;
    QDateTime mModified;
    QString mMachine;
    QString mAuthor;
    CFDataRef mData = nullptr;   // one reference, immutable
};
