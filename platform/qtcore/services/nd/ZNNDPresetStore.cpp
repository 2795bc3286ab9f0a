#include "platform/qtcore/services/nd/ZNNDPresetStore.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/nd/ZNNDSql.h"
#include "platform/qtcore/services/nd/ZNNDStore.h"

#include <QtCore/QSet>
#include <QtCore/QTimeZone>
#include <QtCore/QVariant>

#include <sqlite3.h>

namespace {

// One statement, prepared for one use (the store's connections are per
// thread, so nothing here is shared).
class Query {
public:
    Query(sqlite3 *db, const char *sql) : mDb(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr) != SQLITE_OK) {
            ZNLogWithParams(0, "ZNNDPresetStore", ZNNDSql::lastError(db), "cannot prepare: %s", sqlite3_errmsg(db));
            mFailed = true;
        }
    }
    ~Query() { sqlite3_finalize(mStmt); }
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Query &bind(int i, qint64 v)
    {
        sqlite3_bind_int64(mStmt, i, v);
        return *this;
    }
    Query &bind(int i, const QString &v)
    {
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(mStmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Ids are kept as text, so that they compare and read back as written.
    Query &bindId(int i, const QByteArray &v)
    {
        sqlite3_bind_text(mStmt, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query &bindBlob(int i, const QByteArray &v)
    {
        sqlite3_bind_blob(mStmt, i, v.isNull() ? "" : v.constData(), int(v.size()), SQLITE_STATIC);
        return *this;
    }
    Query &bindNull(int i)
    {
        sqlite3_bind_null(mStmt, i);
        return *this;
    }
    bool next()
    {
        if (mFailed)
            return false;
        const int stepped = sqlite3_step(mStmt);
        if (stepped == SQLITE_ROW)
            return true;
        if (stepped != SQLITE_DONE)
            mFailed = true;
        return false;
    }
    int run()
    {
        while (next()) {
        }
        return result();
    }
    int result() const { return mFailed ? ZNNDSql::lastError(mDb) : 0; }

    bool isNull(int c) const { return sqlite3_column_type(mStmt, c) == SQLITE_NULL; }
    qint64 int64(int c) const { return sqlite3_column_int64(mStmt, c); }
    QString text(int c) const { return ZNNDSql::columnText(mStmt, c); }
    QByteArray bytes(int c) const { return ZNNDSql::columnBytes(mStmt, c); }

private:
    sqlite3 *mDb;
    sqlite3_stmt *mStmt = nullptr;
    bool mFailed = false;
};

// The columns of a preset row, its memberships last as a JSON array in
// membership order.
#define PRESET_COLUMNS                                                                                             \
    "p.uuid, p.name, p.usage, p.factory, p.visible, p.user_hidden, p.plugin_ids, p.created, p.modified,"           \
    " p.machine, p.author, p.data,"                                                                                \
    " (SELECT json_group_array(category) FROM (SELECT CAST(category AS TEXT) AS category FROM preset_categories"   \
    "  WHERE preset = p.uuid ORDER BY position))"

ZNNDPresetWrapper *presetOf(const Query &q)
{
    auto *preset = new ZNNDPresetWrapper;
    preset->setUUID(q.bytes(0));
    preset->setName(q.text(1));
    preset->setUsage(int(q.int64(2)));
    preset->setFactory(q.int64(3) != 0);
    preset->setVisibleToUser(q.int64(4) != 0);
    preset->setUserHidden(q.int64(5) != 0);
    preset->setPluginID(ZNNDSql::listFromJson(q.bytes(6)));
    preset->setCreated(q.isNull(7) ? QDateTime() : QDateTime::fromMSecsSinceEpoch(q.int64(7), Qt::UTC));
    preset->setModified(q.isNull(8) ? QDateTime() : QDateTime::fromMSecsSinceEpoch(q.int64(8), Qt::UTC));
    preset->setLastEditMachineUUID(q.text(9));
    preset->setAuthor(q.text(10));
    if (!q.isNull(11))
        preset->setData(q.bytes(11));
    preset->setCategoryMemberships(ZNNDSql::listFromJson(q.bytes(12)));
    return preset;
}

#define CATEGORY_COLUMNS                                                                                           \
    "uuid, parent, name, type, key, usage, plugin_ids, visible, hidden, default_preset, position"

ZNNDPresetCategory *categoryOf(const Query &q)
{
    auto *category = new ZNNDPresetCategory;
    category->setUUID(q.bytes(0));
    category->setParentUUID(q.bytes(1));
    category->setName(q.text(2));
    category->setType(q.text(3));
    category->setKey(q.bytes(4));
    category->setUsage(int(q.int64(5)));
    category->setPluginIDs(ZNNDSql::listFromJson(q.bytes(6)));
    category->setVisible(q.int64(7) != 0);
    category->setHidden(q.int64(8) != 0);
    category->setDefaultPresetUUID(q.bytes(9));
    category->setPosition(int(q.int64(10)));
    return category;
}

template <typename T>
void releaseAll(QList<T *> &list)
{
    for (T *item : list)
        item->Release();
    list.clear();
}

} // namespace

namespace ZNNDPresetStore {

int putPreset(ZNNDStore &store, const ZNNDPresetWrapper &preset, bool replace, bool &existed)
{
    existed = false;
    if (preset.uuid().isEmpty())
        return kErrBadArgument;
    const QByteArray data = preset.dataBytes();
    const QByteArray pluginIDs = ZNNDSql::listToJson(preset.pluginID());
    return store.withWriter([&](sqlite3 *db) {
        {
            Query q(db, "SELECT 1 FROM presets WHERE uuid = ?1");
            q.bindId(1, preset.uuid());
            existed = q.next();
            if (const int r = q.result())
                return r;
        }
        if (existed && !replace)
            return kErrBadArgument;
        {
            Query q(db, "INSERT OR REPLACE INTO presets(uuid, name, usage, factory, visible, user_hidden, plugin_ids,"
                        " created, modified, machine, author, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10,"
                        " ?11, ?12)");
            q.bindId(1, preset.uuid()).bind(2, preset.name()).bind(3, qint64(preset.usage()));
            q.bind(4, qint64(preset.isFactory())).bind(5, qint64(preset.isVisibleToUser()));
            q.bind(6, qint64(preset.isUserHidden())).bindId(7, pluginIDs);
            if (preset.created().isValid())
                q.bind(8, preset.created().toMSecsSinceEpoch());
            else
                q.bindNull(8);
            if (preset.modified().isValid())
                q.bind(9, preset.modified().toMSecsSinceEpoch());
            else
                q.bindNull(9);
            q.bind(10, preset.lastEditMachineUUID()).bind(11, preset.author());
            if (preset.hasData())
                q.bindBlob(12, data);
            else
                q.bindNull(12);
            if (const int r = q.run())
                return r;
        }
        {
            Query q(db, "DELETE FROM preset_categories WHERE preset = ?1");
            if (const int r = q.bindId(1, preset.uuid()).run())
                return r;
        }
        qint64 position = 0;
        for (const QByteArray &category : preset.categoryMemberships()) {
            Query q(db, "INSERT OR IGNORE INTO preset_categories(category, preset, position) VALUES(?1, ?2, ?3)");
            if (const int r = q.bindId(1, category).bindId(2, preset.uuid()).bind(3, position++).run())
                return r;
        }
        return 0;
    });
}

int getPreset(ZNNDStore &store, const QByteArray &uuid, ZNNDPresetWrapper *&out)
{
    out = nullptr;
    return store.withReader([&](sqlite3 *db) {
        Query q(db, "SELECT " PRESET_COLUMNS " FROM presets p WHERE p.uuid = ?1");
        q.bindId(1, uuid);
        if (q.next())
            out = presetOf(q);
        return q.result();
    });
}

int presetExists(ZNNDStore &store, const QByteArray &uuid, bool &exists)
{
    exists = false;
    return store.withReader([&](sqlite3 *db) {
        Query q(db, "SELECT 1 FROM presets WHERE uuid = ?1");
        exists = q.bindId(1, uuid).next();
        return q.result();
    });
}

int deletePreset(ZNNDStore &store, const QByteArray &uuid, ZNNDPresetWrapper *&removed)
{
    removed = nullptr;
    ZNNDPresetWrapper *found = nullptr;
    const int result = store.withWriter([&](sqlite3 *db) {
        {
            Query q(db, "SELECT " PRESET_COLUMNS " FROM presets p WHERE p.uuid = ?1");
            if (q.bindId(1, uuid).next())
                found = presetOf(q);
            if (const int r = q.result())
                return r;
        }
        if (!found)
            return 0;
        Query members(db, "DELETE FROM preset_categories WHERE preset = ?1");
        if (const int r = members.bindId(1, uuid).run())
            return r;
        // Categories naming it as their default forget it.
        Query defaults(db, "UPDATE categories SET default_preset = '' WHERE default_preset = ?1");
        if (const int r = defaults.bindId(1, uuid).run())
            return r;
        Query q(db, "DELETE FROM presets WHERE uuid = ?1");
        return q.bindId(1, uuid).run();
    });
    if (result == 0)
        removed = found;
    else if (found)
        found->Release();
    return result;
}

int searchPresets(ZNNDStore &store, const QString &name, const QByteArray &pluginID, int usage,
                  QList<ZNNDPresetWrapper *> &out)
{
    out.clear();
    const int result = store.withReader([&](sqlite3 *db) {
        Query q(db, "SELECT " PRESET_COLUMNS " FROM presets p"
                    " WHERE (?1 = 0 OR p.usage = ?1) AND (?2 = '' OR lower(p.name) = lower(?2))"
                    " ORDER BY p.name, p.uuid");
        q.bind(1, qint64(usage)).bind(2, name.isNull() ? QString(QLatin1String("")) : name);
        while (q.next()) {
            ZNNDPresetWrapper *preset = presetOf(q);
            // lower() of SQLite knows ASCII only: the name is compared again.
            if ((!name.isEmpty() && preset->name().compare(name, Qt::CaseInsensitive) != 0)
                || (!pluginID.isEmpty() && !preset->pluginID().contains(pluginID))) {
                preset->Release();
                continue;
            }
            out.append(preset);
        }
        return q.result();
    });
    if (result != 0)
        releaseAll(out);
    return result;
}

int presetsInCategory(ZNNDStore &store, const QByteArray &category, bool includeHidden,
                      QList<ZNNDPresetWrapper *> &out)
{
    out.clear();
    const int result = store.withReader([&](sqlite3 *db) {
        Query q(db, "SELECT " PRESET_COLUMNS " FROM preset_categories m JOIN presets p ON p.uuid = m.preset"
                    " WHERE m.category = ?1 AND (?2 OR p.user_hidden = 0) ORDER BY p.name, p.uuid");
        q.bindId(1, category).bind(2, qint64(includeHidden));
        while (q.next())
            out.append(presetOf(q));
        return q.result();
    });
    if (result != 0)
        releaseAll(out);
    return result;
}

int hasPresets(ZNNDStore &store, const QByteArray &category, bool &has)
{
    has = false;
    return store.withReader([&](sqlite3 *db) {
        Query q(db, "SELECT 1 FROM preset_categories WHERE category = ?1 LIMIT 1");
        has = q.bindId(1, category).next();
        return q.result();
    });
}

int putCategory(ZNNDStore &store, const ZNNDPresetCategory &category, bool &existed)
{
    existed = false;
    if (category.uuid().isEmpty() || category.name().isEmpty())
        return kErrBadArgument;
    return store.withWriter([&](sqlite3 *db) {
        {
            Query q(db, "SELECT 1 FROM categories WHERE uuid = ?1");
            existed = q.bindId(1, category.uuid()).next();
            if (const int r = q.result())
                return r;
        }
        // Walk up from the new parent: meeting the category itself would
        // make a cycle no listing ever leaves. The set bounds the walk over
        // a store damaged by some earlier program.
        QSet<QByteArray> seen{category.uuid()};
        QByteArray parent = category.parentUUID();
        while (!parent.isEmpty()) {
            if (seen.contains(parent))
                return kErrBadArgument;
            seen.insert(parent);
            Query q(db, "SELECT parent FROM categories WHERE uuid = ?1");
            parent = q.bindId(1, parent).next() ? q.bytes(0) : QByteArray();
            if (const int r = q.result())
                return r;
        }
        if (category.isTopLevel() && category.name() == QLatin1String(ZNNDPresetCategory::kFavoritesCategoryName)) {
            Query q(db, "SELECT 1 FROM categories WHERE parent = '' AND name = ?1 AND usage = ?2 AND uuid <> ?3");
            q.bind(1, category.name()).bind(2, qint64(category.usage())).bindId(3, category.uuid());
            if (q.next())
                return kErrBadArgument;
            if (const int r = q.result())
                return r;
        }
        Query q(db, "INSERT INTO categories(uuid, parent, name, type, key, usage, plugin_ids, visible, hidden,"
                    " default_preset, position) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"
                    " ON CONFLICT(uuid) DO UPDATE SET parent = excluded.parent, name = excluded.name,"
                    " type = excluded.type, key = excluded.key, usage = excluded.usage,"
                    " plugin_ids = excluded.plugin_ids, visible = excluded.visible, hidden = excluded.hidden,"
                    " default_preset = excluded.default_preset, position = excluded.position");
        q.bindId(1, category.uuid()).bindId(2, category.parentUUID()).bind(3, category.name());
        q.bind(4, category.type()).bindId(5, category.key()).bind(6, qint64(category.usage()));
        q.bindId(7, ZNNDSql::listToJson(category.pluginIDs())).bind(8, qint64(category.isVisible()));
        q.bind(9, qint64(category.isHidden())).bindId(10, category.defaultPresetUUID());
        q.bind(11, qint64(category.position()));
        return q.run();
    });
}

int getCategory(ZNNDStore &store, const QByteArray &uuid, ZNNDPresetCategory *&out)
{
    out = nullptr;
    return store.withReader([&](sqlite3 *db) {
        Query q(db, "SELECT " CATEGORY_COLUMNS " FROM categories WHERE uuid = ?1");
        if (q.bindId(1, uuid).next())
            out = categoryOf(q);
        return q.result();
    });
}

int findCategory(ZNNDStore &store, int usage, const QByteArray &key, const QByteArray &pluginID,
                 ZNNDPresetCategory *&out)
{
    out = nullptr;
    return store.withReader([&](sqlite3 *db) {
        Query q(db, "SELECT " CATEGORY_COLUMNS " FROM categories WHERE usage = ?1 AND key = ?2"
                    " ORDER BY position, name, uuid");
        q.bind(1, qint64(usage)).bindId(2, key);
        while (!out && q.next()) {
            ZNNDPresetCategory *category = categoryOf(q);
            if (pluginID.isEmpty() || category->pluginIDs().contains(pluginID))
                out = category;
            else
                category->Release();
        }
        return q.result();
    });
}

int findCategoryByName(ZNNDStore &store, const QString &name, const QByteArray &parent, int usage,
                       ZNNDPresetCategory *&out)
{
    out = nullptr;
    return store.withReader([&](sqlite3 *db) {
        Query q(db, "SELECT " CATEGORY_COLUMNS " FROM categories WHERE name = ?1 AND parent = ?2"
                    " AND (?3 = 0 OR usage = ?3) ORDER BY position, uuid LIMIT 1");
        q.bind(1, name).bindId(2, parent).bind(3, qint64(usage));
        if (q.next())
            out = categoryOf(q);
        return q.result();
    });
}

int categories(ZNNDStore &store, CategoryFilter filter, const QVariant &value, QList<ZNNDPresetCategory *> &out)
{
    out.clear();
    const int result = store.withReader([&](sqlite3 *db) {
        const char *sql = nullptr;
        switch (filter) {
        case CategoryFilter::Usage:
            sql = "SELECT " CATEGORY_COLUMNS " FROM categories WHERE usage = ?1 ORDER BY position, name, uuid";
            break;
        case CategoryFilter::Type:
            sql = "SELECT " CATEGORY_COLUMNS " FROM categories WHERE type = ?1 ORDER BY position, name, uuid";
            break;
        case CategoryFilter::Parent:
            sql = "SELECT " CATEGORY_COLUMNS " FROM categories WHERE parent = ?1 ORDER BY position, name, uuid";
            break;
        }
        Query q(db, sql);
        if (filter == CategoryFilter::Usage)
            q.bind(1, value.toLongLong());
        else if (filter == CategoryFilter::Type)
            q.bind(1, value.toString());
        else
            q.bindId(1, value.toByteArray());
        while (q.next())
            out.append(categoryOf(q));
        return q.result();
    });
    if (result != 0)
        releaseAll(out);
    return result;
}

int deleteCategory(ZNNDStore &store, const QByteArray &uuid, QList<QByteArray> &deleted)
{
    deleted.clear();
    QList<QByteArray> gone;
    const int result = store.withWriter([&](sqlite3 *db) {
        {
            Query q(db, "SELECT 1 FROM categories WHERE uuid = ?1");
            const bool exists = q.bindId(1, uuid).next();
            if (const int r = q.result())
                return r;
            if (!exists)
                return 0;
        }
        QList<QByteArray> pending{uuid};
        QSet<QByteArray> seen;
        while (!pending.isEmpty()) {
            const QByteArray current = pending.takeFirst();
            if (seen.contains(current))
                continue;
            seen.insert(current);
            gone.append(current);
            Query children(db, "SELECT uuid FROM categories WHERE parent = ?1");
            children.bindId(1, current);
            while (children.next())
                pending.append(children.bytes(0));
            if (const int r = children.result())
                return r;
            Query members(db, "DELETE FROM preset_categories WHERE category = ?1");
            if (const int r = members.bindId(1, current).run())
                return r;
            Query q(db, "DELETE FROM categories WHERE uuid = ?1");
            if (const int r = q.bindId(1, current).run())
                return r;
        }
        return 0;
    });
    if (result == 0)
        deleted = gone;
    return result;
}

int setCategoryPreview(ZNNDStore &store, const QByteArray &uuid, const QByteArray &png)
{
    return store.withWriter([&](sqlite3 *db) {
        Query q(db, "UPDATE categories SET preview = ?2 WHERE uuid = ?1");
        q.bindId(1, uuid);
        if (png.isEmpty())
            q.bindNull(2);
        else
            q.bindBlob(2, png);
        return q.run();
    });
}

int categoryPreview(ZNNDStore &store, const QByteArray &uuid, QByteArray &png)
{
    png.clear();
    return store.withReader([&](sqlite3 *db) {
        Query q(db, "SELECT preview FROM categories WHERE uuid = ?1");
        if (q.bindId(1, uuid).next() && !q.isNull(0))
            png = q.bytes(0);
        return q.result();
    });
}

int metaValue(ZNNDStore &store, const QString &name, qint64 &value)
{
    value = 0;
    return store.withReader([&](sqlite3 *db) {
        Query q(db, "SELECT value FROM meta WHERE name = ?1");
        if (q.bind(1, name).next())
            value = q.int64(0);
        return q.result();
    });
}

int setMetaValue(ZNNDStore &store, const QString &name, qint64 value)
{
    return store.withWriter([&](sqlite3 *db) {
        Query q(db, "INSERT OR REPLACE INTO meta(name, value) VALUES(?1, ?2)");
        return q.bind(1, name).bind(2, value).run();
    });
}

} // namespace ZNNDPresetStore
