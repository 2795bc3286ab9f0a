#include "platform/qtcore/services/ZNNDService.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNNDPresetFile.h"
#include "platform/qtcore/services/nd/ZNNDPresetStore.h"
#include "platform/qtcore/services/nd/ZNNDStore.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>
#include <QtCore/QSet>
#include <QtCore/QUuid>

namespace {

constexpr const char *kSource = "ZNNDService";
constexpr int kErrMalformed = 1001;
constexpr int kErrBadArgument = 1005;
constexpr int kErrRequiredObjectMissing = 1026;

const QString kFactoryIngestKey = QStringLiteral("factoryPresetsIngested");
const QString kSenderIngest = QStringLiteral("ZNNDService::ingestPresets");
const QString kContextDeleted = QStringLiteral("deleted");

QByteArray newUUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
}

// What every store call checks first, in this order: its argument, then a
// store to work on (none before start or after stop).
int checkStoreCall(bool argumentValid, const std::shared_ptr<ZNNDStore> &store)
{
    if (!argumentValid)
        return ZN_LOG_FAILURE(kErrBadArgument);
    if (!store)
        return ZN_LOG_FAILURE(kErrRequiredObjectMissing);
    return 0;
}

bool isPresetFileName(const QString &name)
{
    return name.endsWith(QLatin1String(ZNNDService::kRawPresetExtension), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String(ZNNDService::kRawResizePresetExtension), Qt::CaseInsensitive);
}

// The regular preset files inside folder (and its sub-folders when
// recursive), never through a symbolic link: a package unpacked from
// someone else's archive may hold links that lead anywhere.
QStringList presetFilesIn(const QString &folder, bool recursive)
{
    QStringList files;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink() || !info.isFile() || !isPresetFileName(info.fileName()))
            continue;
        const QString canonical = info.canonicalFilePath();
        if (!canonical.startsWith(root + QLatin1Char('/')))
            continue;
        files.append(info.filePath());
    }
    files.sort();
    return files;
}

} // namespace

const char *const ZNNDService::kRawPresetExtension = ".znp";
const char *const ZNNDService::kRawResizePresetExtension = ".znr";

QByteArray QStringToNdServiceUuid(const QString &text)
{
    QString id = text.trimmed();
    if (id.startsWith(QLatin1Char('{')) && id.endsWith(QLatin1Char('}')))
        id = id.mid(1, id.size() - 2);
    return id.toUtf8();
}

QString ndServiceUuidToQString(const QByteArray &uuid)
{
    return QString::fromUtf8(uuid);
}

std::shared_ptr<ZNNDStore> ZNNDService::presetStore() const
{
    QMutexLocker lock(&mMutex);
    return mStore;
}

void ZNNDService::postPresetMessage(uint32_t kind, const ZNNDPresetWrapper *preset, const QByteArray &uuid,
                                    const QString &sender, const QString &context)
{
    ZNNDServiceMsg message;
    message.kind = kind;
    message.presetId = uuid.toStdString();
    message.sender = sender;
    message.context = context;
    if (preset) {
        // A copy of its own: nobody changes it after posting.
        message.settings = ZNCoreRef<ZNNDPresetWrapper>::adopt(preset->deepCopy());
        message.pluginIDs = preset->pluginID();
        for (const QByteArray &category : preset->categoryMemberships())
            message.categories.append(QString::fromUtf8(category));
    }
    post(message);
}

void ZNNDService::postCategoryMessage(uint32_t kind, const QByteArray &uuid, const QString &sender)
{
    ZNNDServiceMsg message;
    message.kind = kind;
    message.categories = {QString::fromUtf8(uuid)};
    message.sender = sender;
    post(message);
}

// ---------------------------------------------------------------------------
// Presets

int ZNNDService::savePreset(ZNNDPresetWrapper *preset, int flag, const QString &sender)
{
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(preset != nullptr, store))
        return refused;
    if (preset->uuid().isEmpty())
        preset->setUUID(newUUID());
    bool existed = false;
    if (const int result = ZNNDPresetStore::putPreset(*store, *preset, (flag & kSaveReplace) != 0, existed))
        return ZN_LOG_FAILURE(result);
    postPresetMessage(ZNNDServiceMsg::kPresetChanged, preset, preset->uuid(), sender);
    return 0;
}

int ZNNDService::getPresetCopy(const QByteArray &uuid, ZNNDPresetWrapper *&out)
{
    out = nullptr;
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(!uuid.isEmpty(), store))
        return refused;
    return ZN_LOG_FAILURE(ZNNDPresetStore::getPreset(*store, uuid, out));
}

int ZNNDService::presetExists(const QByteArray &uuid, bool &exists)
{
    exists = false;
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(!uuid.isEmpty(), store))
        return refused;
    return ZN_LOG_FAILURE(ZNNDPresetStore::presetExists(*store, uuid, exists));
}

int ZNNDService::deletePreset(const QByteArray &uuid, int flag, const QString &sender)
{
    Q_UNUSED(flag);
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(!uuid.isEmpty(), store))
        return refused;
    ZNNDPresetWrapper *removed = nullptr;
    if (const int result = ZNNDPresetStore::deletePreset(*store, uuid, removed))
        return ZN_LOG_FAILURE(result);
    if (removed) {
        postPresetMessage(ZNNDServiceMsg::kPresetDeleted, removed, uuid, sender);
        removed->Release();
    }
    return 0;
}

int ZNNDService::deletePreset(ZNNDPresetWrapper *preset, int flag, const QString &sender)
{
    if (!preset)
        return ZN_LOG_FAILURE(kErrBadArgument);
    return deletePreset(preset->uuid(), flag, sender);
}

int ZNNDService::searchPresets(const PresetSearch &search, ZNNDPresetIterator *&out)
{
    out = nullptr;
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (!store)
        return ZN_LOG_FAILURE(kErrRequiredObjectMissing);
    QList<ZNNDPresetWrapper *> presets;
    if (const int result = ZNNDPresetStore::searchPresets(*store, search.name, search.pluginID, search.usage, presets))
        return ZN_LOG_FAILURE(result);
    out = ZNNDPresetIterator::adopt(presets);
    return 0;
}

int ZNNDService::presetsByCategoryCopy(const QByteArray &categoryUUID, bool includeHidden, ZNNDPresetIterator *&out)
{
    out = nullptr;
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(!categoryUUID.isEmpty(), store))
        return refused;
    QList<ZNNDPresetWrapper *> presets;
    if (const int result = ZNNDPresetStore::presetsInCategory(*store, categoryUUID, includeHidden, presets))
        return ZN_LOG_FAILURE(result);
    out = ZNNDPresetIterator::adopt(presets);
    return 0;
}

// ---------------------------------------------------------------------------
// Categories

int ZNNDService::saveCategory(ZNNDPresetCategory *category, const QString &sender)
{
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(category && !category->name().isEmpty(), store))
        return refused;
    if (category->uuid().isEmpty())
        category->setUUID(newUUID());
    bool existed = false;
    if (const int result = ZNNDPresetStore::putCategory(*store, *category, existed))
        return ZN_LOG_FAILURE(result);
    postCategoryMessage(existed ? ZNNDServiceMsg::kCategoryChanged : ZNNDServiceMsg::kCategoryAdded, category->uuid(),
                        sender);
    return 0;
}

int ZNNDService::getCategoryCopy(int usage, const QByteArray &key, const QByteArray &pluginID,
                                 ZNNDPresetCategory *&out)
{
    out = nullptr;
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (!store)
        return ZN_LOG_FAILURE(kErrRequiredObjectMissing);
    return ZN_LOG_FAILURE(ZNNDPresetStore::findCategory(*store, usage, key, pluginID, out));
}

int ZNNDService::getCategoryByUUIDCopy(const QByteArray &uuid, ZNNDPresetCategory *&out)
{
    out = nullptr;
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(!uuid.isEmpty(), store))
        return refused;
    return ZN_LOG_FAILURE(ZNNDPresetStore::getCategory(*store, uuid, out));
}

int ZNNDService::getCategoryByNameCopy(const QString &name, const QByteArray &parentUUID, int usage,
                                       ZNNDPresetCategory *&out)
{
    out = nullptr;
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(!name.isEmpty(), store))
        return refused;
    return ZN_LOG_FAILURE(ZNNDPresetStore::findCategoryByName(*store, name, parentUUID, usage, out));
}

namespace {

int listCategories(const std::shared_ptr<ZNNDStore> &store, ZNNDPresetStore::CategoryFilter filter,
                   const QVariant &value, ZNNDCategoryIterator *&out)
{
    out = nullptr;
    if (!store)
        return ZN_LOG_FAILURE(kErrRequiredObjectMissing);
    QList<ZNNDPresetCategory *> categories;
    if (const int result = ZNNDPresetStore::categories(*store, filter, value, categories))
        return ZN_LOG_FAILURE(result);
    out = ZNNDCategoryIterator::adopt(categories);
    return 0;
}

} // namespace

int ZNNDService::categoriesByUsageCopy(int usage, ZNNDCategoryIterator *&out)
{
    return listCategories(presetStore(), ZNNDPresetStore::CategoryFilter::Usage, qlonglong(usage), out);
}

int ZNNDService::categoriesByTypeCopy(const QString &type, ZNNDCategoryIterator *&out)
{
    return listCategories(presetStore(), ZNNDPresetStore::CategoryFilter::Type, type, out);
}

int ZNNDService::childCategoriesCopy(const QByteArray &parentUUID, ZNNDCategoryIterator *&out)
{
    return listCategories(presetStore(), ZNNDPresetStore::CategoryFilter::Parent, parentUUID, out);
}

int ZNNDService::deleteCategory(const QByteArray &uuid, int flag, const QString &sender)
{
    Q_UNUSED(flag);
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(!uuid.isEmpty(), store))
        return refused;
    QList<QByteArray> deleted;
    if (const int result = ZNNDPresetStore::deleteCategory(*store, uuid, deleted))
        return ZN_LOG_FAILURE(result);
    for (const QByteArray &gone : deleted) {
        ZNNDServiceMsg message;
        message.kind = ZNNDServiceMsg::kCategoryChanged;
        message.categories = {QString::fromUtf8(gone)};
        message.context = kContextDeleted;
        message.sender = sender;
        post(message);
    }
    return 0;
}

int ZNNDService::deleteCategory(ZNNDPresetCategory *category, int flag, const QString &sender)
{
    if (!category)
        return ZN_LOG_FAILURE(kErrBadArgument);
    return deleteCategory(category->uuid(), flag, sender);
}

int ZNNDService::readCategoryPreview(const QByteArray &uuid, QImage &image)
{
    image = QImage();
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(!uuid.isEmpty(), store))
        return refused;
    QByteArray png;
    if (const int result = ZNNDPresetStore::categoryPreview(*store, uuid, png))
        return ZN_LOG_FAILURE(result);
    if (!png.isEmpty())
        image.loadFromData(png, "PNG");
    return 0;
}

int ZNNDService::writeCategoryPreview(const QByteArray &uuid, const QImage &image)
{
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(!uuid.isEmpty(), store))
        return refused;
    QByteArray png;
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return ZN_LOG_FAILURE(kErrBadArgument);
    }
    return ZN_LOG_FAILURE(ZNNDPresetStore::setCategoryPreview(*store, uuid, png));
}

// ---------------------------------------------------------------------------
// Preset files

int ZNNDService::writePreset(ZNNDPresetWrapper *preset, const ZNQtPath &path, ZNNDPresetCategory *category,
                             const QMap<QByteArray, ZNNDPresetCategory *> &categories)
{
    if (!preset || preset->uuid().isEmpty() || preset->name().isEmpty() || path.isEmpty())
        return ZN_LOG_FAILURE(kErrBadArgument);
    // The category and its ancestors, parents first, so that a reader can
    // store them in file order.
    QList<const ZNNDPresetCategory *> chain;
    QSet<QByteArray> seen;
    for (const ZNNDPresetCategory *current = category; current && !seen.contains(current->uuid());
         current = categories.value(current->parentUUID(), nullptr)) {
        seen.insert(current->uuid());
        chain.prepend(current);
        if (current->parentUUID().isEmpty())
            break;
    }
    return ZNNDPresetFile::write(path, {preset}, chain);
}

int ZNNDService::readTypesFromFile(const ZNQtPath &path, QStringList &types)
{
    types.clear();
    ZNNDPresetFileContents contents;
    if (const int result = ZNNDPresetFile::read(path, contents))
        return ZN_LOG_FAILURE(result);
    for (const ZNNDPresetWrapper *preset : contents.presets) {
        for (const QByteArray &id : preset->pluginID()) {
            const QString type = QString::fromUtf8(id);
            if (!types.contains(type))
                types.append(type);
        }
    }
    return 0;
}

int ZNNDService::ingestFile(const std::shared_ptr<ZNNDStore> &store, const ZNQtPath &path,
                            const QByteArray &categoryUUID, bool factory, const QString &uuidSeed, int &count,
                            const PresetFilter &filter, const QString &sender)
{
    count = 0;
    ZNNDPresetFileContents contents;
    if (const int result = ZNNDPresetFile::read(path, contents)) {
        ZNLogWithParams(1, kSource, result, "preset file %s refused", qUtf8Printable(path.path()));
        return result;
    }
    if (categoryUUID.isEmpty()) {
        // The file's categories come along; one already stored is kept as
        // the user has it.
        for (ZNNDPresetCategory *category : contents.categories) {
            if (category->uuid().isEmpty() || category->name().isEmpty())
                continue;
            ZNNDPresetCategory *known = nullptr;
            if (ZNNDPresetStore::getCategory(*store, category->uuid(), known) == 0 && known) {
                known->Release();
                continue;
            }
            bool existed = false;
            if (ZNNDPresetStore::putCategory(*store, *category, existed) == 0)
                postCategoryMessage(ZNNDServiceMsg::kCategoryAdded, category->uuid(), sender);
        }
    }
    int index = 0;
    for (ZNNDPresetWrapper *preset : contents.presets) {
        ++index;
        if (filter && !filter(preset))
            continue;
        if (preset->uuid().isEmpty()) {
            // A folder ingested again must replace, not duplicate, the
            // presets of a file that carries no ids: the id follows from
            // the file's place and the preset's rank in it.
            preset->setUUID(uuidSeed.isEmpty()
                                ? newUUID()
                                : QUuid::createUuidV5(QUuid(QStringLiteral("2b7c4f1e-93d8-4a36-8e0f-5c1d7a9b3e42")),
                                                      uuidSeed + QLatin1Char('#') + QString::number(index))
                                      .toString(QUuid::WithoutBraces)
                                      .toUtf8());
        }
        if (!categoryUUID.isEmpty())
            preset->setCategoryMemberships({categoryUUID});
        if (factory)
            preset->setFactory(true);
        bool existed = false;
        if (const int result = ZNNDPresetStore::putPreset(*store, *preset, true, existed))
            return ZN_LOG_FAILURE(result);
        ++count;
        postPresetMessage(ZNNDServiceMsg::kPresetChanged, preset, preset->uuid(), sender);
    }
    return 0;
}

int ZNNDService::ingestPreset(const ZNQtPath &path, const QByteArray &categoryUUID, int &count,
                              const PresetFilter &filter)
{
    count = 0;
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(!path.isEmpty(), store))
        return refused;
    return ingestFile(store, path, categoryUUID, false, QString(), count, filter, kSenderIngest);
}

int ZNNDService::ingestPresets(const ZNQtPath &folder, int *count, bool recursive, bool factory)
{
    if (count)
        *count = 0;
    const std::shared_ptr<ZNNDStore> store = presetStore();
    if (const int refused = checkStoreCall(!folder.isEmpty(), store))
        return refused;
    const QDir root(QFileInfo(folder.path()).canonicalFilePath());
    int first = 0;
    int total = 0;
    for (const QString &file : presetFilesIn(folder.path(), recursive)) {
        int stored = 0;
        const int result = ingestFile(store, ZNQtPath(file), QByteArray(), factory,
                                      root.relativeFilePath(QFileInfo(file).canonicalFilePath()), stored,
                                      PresetFilter(), kSenderIngest);
        total += stored;
        if (result != 0 && first == 0)
            first = result;
    }
    if (count)
        *count = total;
    ZNLogWithParams(2, kSource, first, "ingested %d presets from %s", total, qUtf8Printable(folder.path()));
    ZNNDServiceMsg completed;
    completed.kind = ZNNDServiceMsg::kIngestCompleted;
    completed.sender = kSenderIngest;
    post(completed);
    return first;
}

int ZNNDService::ingestPresets(bool firstLaunch)
{
    const std::shared_ptr<ZNNDStore> store = presetStore();
    ZNQtPath folder;
    {
        QMutexLocker lock(&mMutex);
        if (mParams)
            folder = mParams->factoryPresetsFolder;
    }
    if (!store)
        return ZN_LOG_FAILURE(kErrRequiredObjectMissing);
    if (folder.isEmpty() || !QFileInfo(folder.path()).isDir())
        return 0;
    qint64 last = 0;
    if (const int result = ZNNDPresetStore::metaValue(*store, kFactoryIngestKey, last))
        return ZN_LOG_FAILURE(result);
    const QStringList files = presetFilesIn(folder.path(), true);
    bool newer = firstLaunch || last == 0;
    for (const QString &file : files) {
        if (newer)
            break;
        newer = QFileInfo(file).lastModified().toMSecsSinceEpoch() > last;
    }
    if (!newer)
        return 0;
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    const int result = ingestPresets(folder, nullptr, true, true);
    // Recorded even after a refused file: it is not read again until it
    // changes.
    if (const int recorded = ZNNDPresetStore::setMetaValue(*store, kFactoryIngestKey, started))
        return ZN_LOG_FAILURE(recorded);
    return result;
}

int ZNNDService::writeCommviDirava(ZNNDPresetWrapper *preset, const QString &sender)
{
    if (!preset || preset->uuid().isEmpty() || preset->name().isEmpty())
        return ZN_LOG_FAILURE(kErrBadArgument);
    ZNQtPath folder;
    {
        QMutexLocker lock(&mMutex);
        if (mParams)
            folder = mParams->commonPresetsFolder;
    }
    if (folder.isEmpty())
        return 0;
    // A uuid comes from files too: it must not lead out of the folder.
    const QString id = QString::fromUtf8(preset->uuid());
    if (id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')) || id.startsWith(QLatin1Char('.')))
        return ZN_LOG_FAILURE(kErrBadArgument);
    // Named by uuid: preset names may hold characters no file name can.
    const ZNQtPath file(QDir(folder.path()).filePath(QString::fromUtf8(preset->uuid()) + QLatin1String(kRawPresetExtension)));
    ZNLogWithParams(3, kSource, 0, "%s: preset %s copied to the common presets", qUtf8Printable(sender),
                    preset->uuid().constData());
    return ZNNDPresetFile::write(file, {preset}, {});
}
