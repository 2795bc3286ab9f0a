#pragma once

// A category of presets or styles in the non-destructive settings service.
// Categories form trees by parent uuid (empty at the top level); a preset
// names the categories it belongs to (ZNNDPresetWrapper::categoryMemberships).
// Reference counted, handed out as copies like the presets.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNNDUsage.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

class ZNNDPresetCategory : public CBaseCore {
public:
    // The name of the top-level favourites category of a usage; no other
    // top-level category of that usage may take it.
    static const char *const kFavoritesCategoryName;

    ZNNDPresetCategory() = default;
    ~ZNNDPresetCategory() override;

    const QByteArray &uuid() const { return mUUID; }
    void setUUID(const QByteArray &uuid) { mUUID = uuid; }
    const QByteArray &parentUUID() const { return mParent; }
    void setParentUUID(const QByteArray &parent) { mParent = parent; }
    bool isTopLevel() const { return mParent.isEmpty(); }
    const QString &name() const { return mName; }
    void setName(const QString &name) { mName = name; }
    // A caller's own classification text ("browse.filter.pane", ...).
    const QString &type() const { return mType; }
    void setType(const QString &type) { mType = type; }
    // The caller's key for a category it looks up by (usage, key, plug-in id).
    const QByteArray &key() const { return mKey; }
    void setKey(const QByteArray &key) { mKey = key; }
    ZNNDUsage usage() const { return mUsage; }
    void setUsage(int usage) { mUsage = ZNNDUsage(usage); }
    const QList<QByteArray> &pluginIDs() const { return mPluginIDs; }
    void setPluginIDs(const QList<QByteArray> &ids) { mPluginIDs = ids; }
    bool isVisible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }
    bool isHidden() const { return mHidden; }
    void setHidden(bool hidden) { mHidden = hidden; }
    const QByteArray &defaultPresetUUID() const { return mDefaultPreset; }
    void setDefaultPresetUUID(const QByteArray &uuid) { mDefaultPreset = uuid; }
    // Listing order among its siblings (lower first; then by name).
    int position() const { return mPosition; }
    void setPosition(int position) { mPosition = position; }

    ZNNDPresetCategory *deepCopy() const;
    bool equals(const ZNNDPresetCategory &other) const;

    // The fields under the keys below, for preset files.
    QVariantMap toVariantMap() const;
    // Null with *error 1001 when a known key holds a value of the wrong type.
    static ZNNDPresetCategory *createFromVariantMap(const QVariantMap &map, int *error);

private:
    QByteArray mUUID;
    QByteArray mParent;
    QString mName;
    QString mType;
    QByteArray mKey;
    ZNNDUsage mUsage = kZNNDUsagePresets;
    QList<QByteArray> mPluginIDs;
    bool mVisible = true;
    bool mHidden = false;
    QByteArray mDefaultPreset;
    int mPosition = 0;
};
