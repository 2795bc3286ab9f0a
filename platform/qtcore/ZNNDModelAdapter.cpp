#include "platform/qtcore/ZNNDModelAdapter.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/IZNHostConfig.h"
#include "platform/qtcore/ZNPresetManager.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNNDService.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QImageReader>

#include <functional>

namespace {

const char *const kThumbnailSuffixes[] = {"png", "jpg", "jpeg"};

bool isThumbnailSuffix(const QString &suffix)
{
    for (const char *known : kThumbnailSuffixes)
        if (suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Orders items by their names as the installed preset sort does; items of
// the same name keep their order.
template <typename T>
void sortByName(QList<T> &items, const std::function<QString(const T &)> &nameOf)
{
    QStringList names;
    for (const T &item : items)
        names.append(nameOf(item));
    const QStringList order = ZNPresetManager::sortPresetNames(names);
    QList<T> sorted;
    QList<bool> taken(items.size(), false);
    for (const QString &name : order) {
        for (int i = 0; i < items.size(); ++i) {
            if (!taken[i] && nameOf(items[i]) == name) {
                taken[i] = true;
                sorted.append(items[i]);
                break;
            }
        }
    }
    // A sort callback that drops names must not drop items.
    for (int i = 0; i < items.size(); ++i)
        if (!taken[i])
            sorted.append(items[i]);
    items = sorted;
}

ZNExploreKey containerKey(const QString &relativePath)
{
    ZNExploreKey key;
    key.set(relativePath.toUtf8(), true, false, ZNExploreKey::kKeyOriginLocal);
    return key;
}

} // namespace

ZNNDModelAdapter::ZNNDModelAdapter(IZNHostConfig *hostConfig, QObject *parent)
    : QObject(parent)
    , mHostConfig(hostConfig)
{
}

// Hands the service's preset and category messages to the adapter's thread.
class ZNNDModelAdapterListener : public IZNNDServiceListener {
public:
    explicit ZNNDModelAdapterListener(ZNNDModelAdapter *adapter) : mAdapter(adapter) {}
    void receive(const QList<ZNNDServiceMsg> &messages) override
    {
        for (const ZNNDServiceMsg &message : messages) {
            if (message.kind >= ZNNDServiceMsg::kPresetChanged && message.kind <= ZNNDServiceMsg::kCategoryChanged
                && message.kind != ZNNDServiceMsg::kPhotoSettingsStored) {
                if (!mAdapter)
                    return;
                QMetaObject::invokeMethod(mAdapter.data(), [adapter = mAdapter] {
                    if (adapter)
                        adapter->reload();
                }, Qt::QueuedConnection);
                return;
            }
        }
    }

private:
    QPointer<ZNNDModelAdapter> mAdapter;
};

ZNNDModelAdapter::~ZNNDModelAdapter()
{
    followService(nullptr);
}

void ZNNDModelAdapter::followService(ZNNDService *service)
{
    if (mFollowed && mListener) {
        mFollowed->removeListener(mListener);
        mListener->Release();
        mFollowed->Release();
    }
    mFollowed = nullptr;
    mListener = nullptr;
    if (!service)
        return;
    mFollowed = service;
    mFollowed->AddRef();
    mListener = new ZNNDModelAdapterListener(this);
    mFollowed->addListener(mListener);
}

void ZNNDModelAdapter::setPresetFolders(const QStringList &folders)
{
    mFolders = folders;
}

QStringList ZNNDModelAdapter::productFolders(const QString &subFolder) const
{
    QStringList folders;
    if (!mHostConfig)
        return folders;
    const QString product = ZNCFStringToQString(mHostConfig->productName());
    if (product.isEmpty())
        return folders;
    // Reading presets must not create folders as a side effect.
    const QString user = ZNQtPathUtils::getUserAppDataPathForProduct(product, QString(), false).path();
    const QString system = ZNQtPathUtils::getSystemDataPathForProduct(product).path();
    if (!user.isEmpty())
        folders.append(QDir(user).filePath(subFolder));
    if (!system.isEmpty())
        folders.append(QDir(system).filePath(subFolder));
    return folders;
}

QStringList ZNNDModelAdapter::presetFolders() const
{
    if (!mFolders.isEmpty())
        return mFolders;
    QStringList folders;
    if (ZNNDService *service = ZNNDService::sharedInstanceAddRef()) {
        if (ZNNDServiceParams *params = service->params()) {
            for (const ZNQtPath *path : {&params->userPresetsFolder, &params->commonPresetsFolder,
                                         &params->factoryPresetsFolder}) {
                if (!path->path().isEmpty())
                    folders.append(path->path());
            }
        }
        service->Release();
    }
    if (folders.isEmpty())
        folders = productFolders(QStringLiteral("Presets"));
    return folders;
}

void ZNNDModelAdapter::setPresetExtensions(const QStringList &extensions)
{
    mExtensions = extensions;
    mExtensionsSet = true;
}

QStringList ZNNDModelAdapter::presetExtensions() const
{
    if (mExtensionsSet)
        return mExtensions;
    if (mHostConfig) {
        const QString ext = ZNCFStringToQString(ZNProductGetPresetExt(mHostConfig->product()));
        if (!ext.isEmpty())
            return {ext};
    }
    return {};
}

bool ZNNDModelAdapter::isPresetFile(const QString &suffix) const
{
    const QStringList extensions = presetExtensions();
    if (extensions.isEmpty())
        return !isThumbnailSuffix(suffix);
    for (const QString &ext : extensions)
        if (suffix.compare(ext, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int ZNNDModelAdapter::reload()
{
    mCategories.clear();
    mPresets.clear();
    for (const QString &root : presetFolders()) {
        if (QFileInfo(root).isDir())
            scanFolder(QDir(root).absolutePath(), QDir(root).absolutePath(), ZNExploreKey());
    }

    // Parents before children, siblings in name order.
    QHash<QByteArray, QList<Category>> byParent;
    for (const Category &category : std::as_const(mCategories))
        byParent[category.parent.value()].append(category);
    QList<Category> ordered;
    std::function<void(const QByteArray &)> visit = [&](const QByteArray &parent) {
        QList<Category> children = byParent.value(parent);
        sortByName<Category>(children, [](const Category &c) { return c.label; });
        for (const Category &child : std::as_const(children)) {
            ordered.append(child);
            visit(child.key.value());
        }
    };
    visit(QByteArray());
    mCategories = ordered;
    sortByName<Preset>(mPresets, [](const Preset &p) { return p.name; });

    emit modelChanged();
    return 0;
}

void ZNNDModelAdapter::scanFolder(const QString &root, const QString &dir, const ZNExploreKey &parent)
{
    const QDir folder(dir);
    const QString relative = QDir(root).relativeFilePath(dir);
    ZNExploreKey key;
    if (parent.isValid() || dir != root) {
        key = containerKey(relative);
        bool merged = false;
        for (Category &existing : mCategories) {
            if (existing.key == key) {
                existing.folders.append(dir);
                merged = true;
                break;
            }
        }
        if (!merged)
            mCategories.append({key, folder.dirName(), parent, {dir}});

        const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &file : files) {
            if (!isPresetFile(file.suffix()))
                continue;
            const QByteArray id = QDir(root).relativeFilePath(file.absoluteFilePath()).toUtf8();
            if (preset(id))
                continue; // an earlier folder's preset of the same path wins
            mPresets.append({id, file.completeBaseName(), file.absoluteFilePath(), key});
        }
    }
    const QStringList subFolders = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &sub : subFolders)
        scanFolder(root, folder.filePath(sub), key);
}

QList<ZNNDModelAdapter::Category> ZNNDModelAdapter::childCategories(const ZNExploreKey &parent) const
{
    QList<Category> children;
    for (const Category &category : mCategories)
        if (category.parent == parent)
            children.append(category);
    return children;
}

bool ZNNDModelAdapter::hasCategory(const ZNExploreKey &key) const
{
    return category(key) != nullptr;
}

const ZNNDModelAdapter::Category *ZNNDModelAdapter::category(const ZNExploreKey &key) const
{
    if (!key.isValid())
        return nullptr;
    for (const Category &category : mCategories)
        if (category.key == key)
            return &category;
    return nullptr;
}

QList<ZNNDModelAdapter::Preset> ZNNDModelAdapter::presets(const ZNExploreKey &category) const
{
    QList<Preset> result;
    if (!category.isValid())
        return result;
    for (const Preset &preset : mPresets)
        if (preset.category == category)
            result.append(preset);
    return result;
}

const ZNNDModelAdapter::Preset *ZNNDModelAdapter::preset(const QByteArray &id) const
{
    for (const Preset &preset : mPresets)
        if (preset.id == id)
            return &preset;
    return nullptr;
}

QString ZNNDModelAdapter::label(const ZNExploreKey &key, int kind) const
{
    if (const Category *found = category(key)) {
        switch (kind) {
        case kLabelIdentifier:
            return QString::fromUtf8(found->key.value());
        case kLabelPath:
            return found->folders.value(0);
        case kLabelDisplayName:
            return found->label;
        default:
            return QString();
        }
    }
    if (const Preset *found = key.isValid() ? preset(key.value()) : nullptr) {
        switch (kind) {
        case kLabelIdentifier:
            return QString::fromUtf8(found->id);
        case kLabelPath:
            return found->path;
        case kLabelDisplayName:
            return found->name;
        default:
            return QString();
        }
    }
    return QString();
}

QImage ZNNDModelAdapter::thumbnail(const Preset &preset) const
{
    const QFileInfo file(preset.path);
    for (const char *suffix : kThumbnailSuffixes) {
        const QString candidate = file.dir().filePath(file.completeBaseName() + QLatin1Char('.') + QLatin1String(suffix));
        if (QFileInfo::exists(candidate)) {
            QImageReader reader(candidate);
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (!image.isNull())
                return image;
        }
    }
    return mPhoto;
}

void ZNNDModelAdapter::setPhotoData(const QImage *photo)
{
    const QImage next = photo ? *photo : QImage();
    if (next.isNull() && mPhoto.isNull())
        return;
    mPhoto = next;
    emit photoDataChanged();
}
