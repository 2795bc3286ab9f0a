#pragma once

// The presets and categories of the settings service's store (the tables
// presets, preset_categories, categories and meta of ZNNDStore). Every
// write is one transaction on the store's writer; values reach SQL only as
// bound parameters. Records handed out are new, with one reference for the
// caller.

#include "platform/qtcore/services/ZNNDPresetCategory.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

class ZNNDStore;

namespace ZNNDPresetStore {

constexpr int kErrBadArgument = 1005;

// replace false refuses (1005) a uuid already stored; existed tells whether
// one was.
int putPreset(ZNNDStore &store, const ZNNDPresetWrapper &preset, bool replace, bool &existed);
int getPreset(ZNNDStore &store, const QByteArray &uuid, ZNNDPresetWrapper *&out);
int presetExists(ZNNDStore &store, const QByteArray &uuid, bool &exists);
// removed: the record that was stored, null when none.
int deletePreset(ZNNDStore &store, const QByteArray &uuid, ZNNDPresetWrapper *&removed);
// Empty name or plug-in id and usage 0 match every preset; name compares
// without regard to case.
int searchPresets(ZNNDStore &store, const QString &name, const QByteArray &pluginID, int usage,
                  QList<ZNNDPresetWrapper *> &out);
int presetsInCategory(ZNNDStore &store, const QByteArray &category, bool includeHidden,
                      QList<ZNNDPresetWrapper *> &out);
int hasPresets(ZNNDStore &store, const QByteArray &category, bool &has);

// 1005 for a category that would be its own ancestor, or a second top-level
// category of a usage named ZNNDPresetCategory::kFavoritesCategoryName.
int putCategory(ZNNDStore &store, const ZNNDPresetCategory &category, bool &existed);
int getCategory(ZNNDStore &store, const QByteArray &uuid, ZNNDPresetCategory *&out);
// The first (by position, then name) category of usage with key whose
// plug-in ids hold pluginID (any when pluginID is empty).
int findCategory(ZNNDStore &store, int usage, const QByteArray &key, const QByteArray &pluginID,
                 ZNNDPresetCategory *&out);
// usage 0: any usage.
int findCategoryByName(ZNNDStore &store, const QString &name, const QByteArray &parent, int usage,
                       ZNNDPresetCategory *&out);
enum class CategoryFilter { Usage, Type, Parent };
// The categories whose usage (number), type (text) or parent (uuid) is the
// one given, in listing order.
int categories(ZNNDStore &store, CategoryFilter filter, const QVariant &value, QList<ZNNDPresetCategory *> &out);
// Deletes the category and its sub-categories with their memberships; the
// presets stay. deleted: the uuids that went, the category's first.
int deleteCategory(ZNNDStore &store, const QByteArray &uuid, QList<QByteArray> &deleted);
int setCategoryPreview(ZNNDStore &store, const QByteArray &uuid, const QByteArray &png);
int categoryPreview(ZNNDStore &store, const QByteArray &uuid, QByteArray &png);

int metaValue(ZNNDStore &store, const QString &name, qint64 &value);
int setMetaValue(ZNNDStore &store, const QString &name, qint64 value);

} // namespace ZNNDPresetStore
