#include "presets/packages/ELPresetPkgMgr.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"
#include "presets/converter/ZNPresetConverter.h"
#include "presets/packages/ELPackageArchive.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMutexLocker>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QPushButton>

#include <cstdio>

namespace {

const char *const kLogSource = "ELPresetPkgMgr";
constexpr int kInstallLaterMs = 250;
// Short installs finish before the progress appears.
constexpr int kProgressDelayMs = 500;
constexpr int kErrorNotMade = 1002;
constexpr int kErrorOutside = 1003;
constexpr int kErrorNoProduct = 1006;

QString qs(CFStringRef s)
{
    return ZNCFStringToQString(s);
}

bool sameFolderName(const QString &name, CFStringRef constant)
{
    return name.compare(qs(constant), Qt::CaseInsensitive) == 0;
}

// The last non-empty part of an entry name: "A/B/" gives "B", "A/B/c.png"
// gives "c.png".
QString lastComponent(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

QString urlPath(CFURLRef url)
{
    return ZNQtPath::fromUrl(url).path();
}

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

// A support file's path for the product, and the folder of that kind that
// it must lie in.
int supportFilePath(ZNProductRef product, int type, const QString &category, const QString &fileName,
                    QString &outPath, QString &outKindFolder)
{
    CFStringRef cfCategory = category.isEmpty() ? nullptr : ZNCFStringCreateFromQString(category);
    CFStringRef cfName = ZNCFStringCreateFromQString(fileName);
    CFURLRef fileUrl = nullptr;
    CFURLRef kindUrl = nullptr;
    int result = ZNProductGetSupportFileUrlCopy(product, 1, type, cfCategory, cfName, true, &fileUrl);
    if (result == 0)
        result = ZNProductGetSupportFileUrlCopy(product, 1, type, nullptr, nullptr, false, &kindUrl);
    if (result == 0) {
        outPath = urlPath(fileUrl);
        outKindFolder = urlPath(kindUrl);
    }
    for (CFTypeRef value : {CFTypeRef(cfCategory), CFTypeRef(cfName), CFTypeRef(fileUrl), CFTypeRef(kindUrl)}) {
        if (value)
            CFRelease(value);
    }
    return result;
}

// Entry names are checked before anything is written; this guards the
// final paths as well, whatever the names turned into.
bool liesInside(const QString &path, const QString &folder)
{
    const QString cleanFolder = QDir::cleanPath(folder);
    return !cleanFolder.isEmpty() && QDir::cleanPath(path).startsWith(cleanFolder + QLatin1Char('/'));
}

// Puts the source at the destination in one step, so that an existing
// file is either replaced whole or left as it was. With move the source is
// renamed when it can be; otherwise it is copied and stays.
int replaceFile(const QString &source, const QString &destination, bool move)
{
    if (QFileInfo(destination).isDir())
        return kErrorNotMade;
    if (move && std::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) == 0)
        return 0;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return kErrorNotMade;
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return kErrorNotMade;
    QByteArray buffer;
    while (!(buffer = in.read(64 * 1024)).isEmpty()) {
        if (out.write(buffer) != buffer.size()) {
            out.cancelWriting();
            return kErrorNotMade;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return kErrorNotMade;
    }
    return out.commit() ? 0 : kErrorNotMade;
}

// An entry in the order of the walk. Archives need not list the folders of
// their files; a folder that a name implies but that has no entry of its own
// is walked as if it had one, just before the first entry inside it.
struct WalkEntry {
    QString name;
    bool isFolder = false;
    int archiveIndex = -1;
};

QList<WalkEntry> walkEntries(const QList<ELPackageArchive::Entry> &entries)
{
    QList<WalkEntry> walk;
    QSet<QString> folders;
    for (int index = 0; index < entries.size(); ++index) {
        const ELPackageArchive::Entry &entry = entries.at(index);
        for (qsizetype slash = entry.name.indexOf(QLatin1Char('/')); slash >= 0 && slash + 1 < entry.name.size();
             slash = entry.name.indexOf(QLatin1Char('/'), slash + 1)) {
            const QString folder = entry.name.left(slash + 1);
            if (!folders.contains(folder)) {
                folders.insert(folder);
                walk.append({folder, true, -1});
            }
        }
        if (entry.isFolder) {
            if (folders.contains(entry.name))
                continue;
            folders.insert(entry.name);
        }
        walk.append({entry.name, entry.isFolder, index});
    }
    return walk;
}

} // namespace

// Which products take each kind of content, for the batch.
struct ELPresetPkgMgr::Tables {
    ZNProductRef own = nullptr;
    QHash<QString, QList<ZNProductRef>> byExtension;
    QList<ZNProductRef> filmGrains;   // no product takes loose film grains
    QList<ZNProductRef> borders;
    QList<ZNProductRef> textures;
    QList<ZNProductRef> backgrounds;
    QList<ZNProductRef> colorTables;
    QList<ZNProductRef> brushes;
    QList<ZNProductRef> watermarks;
    QList<ZNProductRef> skies;
    QList<ZNProductRef> doubleExposures;

    // Null when no product takes the type (or the extension, for presets).
    const QList<ZNProductRef> *forType(int type, const QString &extension) const
    {
        switch (type) {
        case kZNProductSupportPresets: {
            const auto found = byExtension.constFind(extension);
            return found == byExtension.cend() ? nullptr : &found.value();
        }
        case kZNProductSupportFilmGrains: return &filmGrains;
        case kZNProductSupportBordersSmall:
        case kZNProductSupportBorders: return &borders;
        case kZNProductSupportTexturesSmall:
        case kZNProductSupportTextures: return &textures;
        case kZNProductSupportBackgrounds: return &backgrounds;
        case kZNProductSupportColorTables: return &colorTables;
        case kZNProductSupportCustomBrushes: return &brushes;
        case kZNProductSupportWatermarks: return &watermarks;
        case kZNProductSupportSkiesSmall:
        case kZNProductSupportSkies: return &skies;
        case kZNProductSupportDoubleExposuresSmall:
        case kZNProductSupportDoubleExposures: return &doubleExposures;
        default: return nullptr;
        }
    }
};

// What became of one package.
struct ELPresetPkgMgr::Outcome {
    bool refused = false;   // nothing was installed
    int code = 0;
    ELPackageArchive::Problem problem = ELPackageArchive::Problem::None;
    QString problemEntry;
    int installed = 0;
    int errors = 0;
};

namespace {

// One file of the package and where it goes.
struct Install {
    enum Kind {
        ProductFiles, // installed for each product of the list
        NoTaker,      // no product takes it: nothing is written
        StyleAdvisor, // style-advisor data of this program's product
    };
    Kind kind = ProductFiles;
    int archiveIndex = -1;
    int type = 0;
    QString category;
    QString fileName;
    QList<ZNProductRef> products;
};

// Folders whose files come in a small and a large size.
struct SizedKind {
    int small;
    int large;
};

// Reads the package's folders into the list of files to install. Each step
// moves through the entries itself and leaves the first entry it does not
// own as the current one; moving past the last entry ends every step.
class PackageWalker
{
public:
    PackageWalker(const QList<WalkEntry> &entries, const ELPresetPkgMgr::Tables &tables)
        : mEntries(entries)
        , mTables(tables)
    {
    }

    QList<Install> run()
    {
        mInstalls.clear();
        // The first entry is the package's top folder; its name says nothing.
        mCurrent = 0;
        int result = next();
        while (result == 0) {
            const WalkEntry &entry = current();
            if (!entry.isFolder) {
                result = next();
                continue;
            }
            const QString prefix = entry.name;
            const QString name = lastComponent(prefix);
            SizedKind sized{};
            int type = 0;
            if (sameFolderName(name, kZNProductPresets)) {
                result = categoryFolders(prefix, kZNProductSupportPresets, nullptr);
            } else if (sameFolderName(name, kZNProductFilmGrains)) {
                result = folderFiles(kZNProductSupportFilmGrains, QString(), nullptr);
            } else if (categoryType(name, type)) {
                result = categoryFolders(prefix, type, nullptr);
            } else if (sizedKind(name, sized)) {
                result = sizedFolders(prefix, sized, QString(), nullptr);
            } else if (sameFolderName(name, kZNProductGlobal) || sameFolderName(name, kZNProductUser)) {
                result = productFolders(prefix);
            } else if (sameFolderName(name, kZNProductAIStyleAdvisor)) {
                result = next();
                while (result == 0 && current().name.startsWith(prefix)) {
                    if (!current().isFolder)
                        add(Install::StyleAdvisor, 0, QString(), {});
                    result = next();
                }
            } else {
                // Raw presets for the settings service are passed over with
                // the other folders until the service can take a folder of
                // presets.
                result = next();
            }
        }
        return mInstalls;
    }

private:
    static constexpr int kEnd = -100;

    const WalkEntry &current() const { return mEntries.at(mCurrent); }

    int next()
    {
        if (mCurrent + 1 >= mEntries.size()) {
            mCurrent = mEntries.size();
            return kEnd;
        }
        ++mCurrent;
        return 0;
    }

    // Top-level folders whose sub-folders are categories.
    static bool categoryType(const QString &name, int &type)
    {
        if (sameFolderName(name, kZNProductBackgrounds))
            type = kZNProductSupportBackgrounds;
        else if (sameFolderName(name, kZNProductColorTables))
            type = kZNProductSupportColorTables;
        else if (sameFolderName(name, kZNProductCustomBrushes))
            type = kZNProductSupportCustomBrushes;
        else if (sameFolderName(name, kZNProductWatermarks))
            type = kZNProductSupportWatermarks;
        else
            return false;
        return true;
    }

    static bool sizedKind(const QString &name, SizedKind &kind)
    {
        if (sameFolderName(name, kZNProductBorders))
            kind = {kZNProductSupportBordersSmall, kZNProductSupportBorders};
        else if (sameFolderName(name, kZNProductTextures))
            kind = {kZNProductSupportTexturesSmall, kZNProductSupportTextures};
        else if (sameFolderName(name, kZNProductSunFlare))
            kind = {kZNProductSupportSunFlaresSmall, kZNProductSupportSunFlares};
        else if (sameFolderName(name, kZNProductSky))
            kind = {kZNProductSupportSkiesSmall, kZNProductSupportSkies};
        else if (sameFolderName(name, kZNProductDoubleExposures))
            kind = {kZNProductSupportDoubleExposuresSmall, kZNProductSupportDoubleExposures};
        else
            return false;
        return true;
    }

    void add(Install::Kind kind, int type, const QString &category, const QList<ZNProductRef> &products)
    {
        Install install;
        install.kind = kind;
        install.archiveIndex = current().archiveIndex;
        install.type = type;
        install.category = category;
        install.fileName = lastComponent(current().name);
        install.products = products;
        mInstalls.append(install);
    }

    // Every file of one folder, up to the next folder entry.
    int folderFiles(int type, const QString &category, ZNProductRef product)
    {
        if (const int result = next())
            return result;
        while (!current().isFolder) {
            if (product) {
                add(Install::ProductFiles, type, category, {product});
            } else {
                const QString extension = QFileInfo(lastComponent(current().name)).suffix().toLower();
                const QList<ZNProductRef> *products = mTables.forType(type, extension);
                if (products && !products->isEmpty())
                    add(Install::ProductFiles, type, category, *products);
                else
                    add(Install::NoTaker, type, category, {});
            }
            if (const int result = next())
                return result;
        }
        return 0;
    }

    int categoryFolders(const QString &prefix, int type, ZNProductRef product)
    {
        if (const int result = next())
            return result;
        while (current().name.startsWith(prefix)) {
            const int result = current().isFolder ? folderFiles(type, lastComponent(current().name), product) : next();
            if (result)
                return result;
        }
        return 0;
    }

    int sizedFolders(const QString &prefix, SizedKind kind, const QString &category, ZNProductRef product)
    {
        if (const int result = next())
            return result;
        while (current().name.startsWith(prefix)) {
            int result = 0;
            if (!current().isFolder) {
                result = next();
            } else {
                const QString name = lastComponent(current().name);
                if (sameFolderName(name, kZNProductSmall))
                    result = folderFiles(kind.small, category, product);
                else if (sameFolderName(name, kZNProductLarge))
                    result = folderFiles(kind.large, category, product);
                else
                    result = sizedFolders(current().name, kind, name, product);
            }
            if (result)
                return result;
        }
        return 0;
    }

    // Global and User: one folder per product of the registry.
    int productFolders(const QString &prefix)
    {
        if (const int result = next())
            return result;
        while (current().name.startsWith(prefix)) {
            ZNProductRef product = nullptr;
            if (current().isFolder) {
                CFStringRef name = ZNCFStringCreateFromQString(lastComponent(current().name));
                product = ZNProductGetProduct(name, nullptr);
                CFRelease(name);
            }
            const int result = product ? productFolder(prefix, product, false) : next();
            if (result)
                return result;
        }
        return 0;
    }

    // The kinds of content of one product. flat: inside its Content folder,
    // where borders, textures, skies and double exposures have no sizes.
    int productFolder(const QString &prefix, ZNProductRef product, bool flat)
    {
        if (const int result = next())
            return result;
        while (current().name.startsWith(prefix)) {
            if (!current().isFolder) {
                if (const int result = next())
                    return result;
                continue;
            }
            const QString folder = current().name;
            const QString name = lastComponent(folder);
            SizedKind sized{};
            int result = 0;
            if (sameFolderName(name, kZNProductFilmGrains)) {
                result = folderFiles(kZNProductSupportFilmGrains, QString(), product);
            } else if (sameFolderName(name, kZNProductBackgrounds)) {
                result = categoryFolders(folder, kZNProductSupportBackgrounds, product);
            } else if (!sameFolderName(name, kZNProductSunFlare) && sizedKind(name, sized)) {
                result = flat ? categoryFolders(folder, sized.large, product)
                              : sizedFolders(folder, sized, QString(), product);
            } else if (sameFolderName(name, kZNProductColorTables)) {
                result = categoryFolders(folder, kZNProductSupportColorTables, product);
            } else if (sameFolderName(name, kZNProductFactoryPresets)) {
                result = categoryFolders(folder, kZNProductSupportFactoryPresets, product);
            } else if (const int type = presetFolderType(name)) {
                result = folderFiles(type, QString(), product);
            } else if (sameFolderName(name, kZNProductFavorites)) {
                result = folderFiles(kZNProductSupportFavorites, qs(kZNProductFavorites), product);
            } else if (sameFolderName(name, kZNProductContent)) {
                result = productFolder(folder, product, true);
            } else {
                // Not a kind of content: the caller looks at it.
                return 0;
            }
            if (result)
                return result;
        }
        return 0;
    }

    // Preset folders of a product that hold files without categories.
    static int presetFolderType(const QString &name)
    {
        if (sameFolderName(name, kZNProductTonerPresets))
            return kZNProductSupportTonerPresets;
        if (sameFolderName(name, kZNProductTutorial))
            return kZNProductSupportTutorials;
        if (sameFolderName(name, kZNProductDuotonePresets))
            return kZNProductSupportDuotonePresets;
        if (sameFolderName(name, kZNProductPhotoFilterPresets))
            return kZNProductSupportPhotoFilterPresets;
        if (sameFolderName(name, kZNProductLensBlurPresets))
            return kZNProductSupportLensBlurPresets;
        if (sameFolderName(name, kZNProductLensPresets))
            return kZNProductSupportLensPresets;
        return 0;
    }

    const QList<WalkEntry> &mEntries;
    const ELPresetPkgMgr::Tables &mTables;
    qsizetype mCurrent = 0;
    QList<Install> mInstalls;
};

// Installs one package on the progress's worker thread: unpacks every file
// that will be installed into a private folder first (checking each one),
// so that a damaged package installs nothing, then puts the files in place.
class PackageInstaller
{
public:
    PackageInstaller(const QString &packageName, const ELPresetPkgMgr::Tables &tables)
        : mPackageName(packageName)
        , mTables(tables)
    {
    }

    int run(const QString &path, int &installed, int &errors, ELPackageArchive &archive)
    {
        if (const int result = archive.open(path)) {
            ZNLogEvent(result, __FILE__, __LINE__);
            return result;
        }
        const QList<Install> installs = PackageWalker(walkEntries(archive.entries()), mTables).run();

        QString work;
        CFURLRef workUrl = nullptr;
        if (ZNProductGetVemoUrlCopy(1, 1, &workUrl) == 0) {
            work = urlPath(workUrl);
            CFRelease(workUrl);
        }
        // Beside the destinations when possible, so that files are renamed
        // into place rather than copied.
        QTemporaryDir staging(work.isEmpty() ? QDir::tempPath() + QStringLiteral("/package-XXXXXX")
                                             : QDir(work).filePath(QStringLiteral("package-XXXXXX")));
        if (!staging.isValid()) {
            ZNLogEvent(kErrorNotMade, __FILE__, __LINE__);
            return kErrorNotMade;
        }

        VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
        progress->beginStage(0, mPackageName, int(installs.size()) * 2);
        int step = 0;
        for (const Install &install : installs) {
            progress->updateStageAndName(++step, stageText(install));
            if (install.kind == Install::NoTaker)
                continue;
            if (const int result = archive.extract(install.archiveIndex, stagedPath(staging, install))) {
                ZNLogEvent(result, __FILE__, __LINE__);
                return result;
            }
        }

        for (const Install &install : installs) {
            progress->updateStageAndName(++step, stageText(install));
            switch (install.kind) {
            case Install::NoTaker:
                // Nothing to write, and nothing went wrong.
                ++installed;
                break;
            case Install::StyleAdvisor:
                // Data for the style advisor counts neither way.
                if (const int result = installStyleAdvisorFile(install, stagedPath(staging, install)))
                    ZNLogEvent(result, __FILE__, __LINE__);
                break;
            case Install::ProductFiles:
                if (installFile(install, stagedPath(staging, install)) == 0)
                    ++installed;
                else
                    ++errors;
                break;
            }
        }
        progress->endStage();
        return 0;
    }

private:
    QString stageText(const Install &install) const
    {
        return mPackageName + QLatin1Char('\n') + install.fileName;
    }

    static QString stagedPath(const QTemporaryDir &staging, const Install &install)
    {
        return staging.filePath(QString::number(install.archiveIndex));
    }

    // One file for every product of its list; the code of the last product
    // that was not skipped.
    int installFile(const Install &install, const QString &staged)
    {
        int result = 0;
        const bool legacyPreset =
            QFileInfo(install.fileName).suffix().compare(QLatin1String("zneffects"), Qt::CaseInsensitive) == 0;
        for (qsizetype n = 0; n < install.products.size(); ++n) {
            ZNProductRef product = install.products.at(n);
            // Products without sizes take only the large borders and textures.
            if (ZNProductGetBordersTexturesFlat(product)
                && (install.type == kZNProductSupportBordersSmall || install.type == kZNProductSupportTexturesSmall))
                continue;
            if (legacyPreset) {
                // Presets of the older effects product become presets of the
                // category they came in.
                ZNPresetConverter converter;
                result = int(converter.convertPreset(install.category, QFileInfo(install.fileName).completeBaseName(),
                                                     staged));
            } else {
                result = placeFile(product, install, staged, n + 1 == install.products.size());
                // Telling the asset manager about each new file waits for the
                // manager's change queue.
            }
            if (result)
                logInstallFailure(product, install, result);
        }
        QFile::remove(staged);
        return result;
    }

    static int placeFile(ZNProductRef product, const Install &install, const QString &staged, bool last)
    {
        QString destination;
        QString kindFolder;
        if (const int result = supportFilePath(product, install.type, install.category, install.fileName, destination,
                                               kindFolder))
            return result;
        if (!liesInside(destination, kindFolder))
            return kErrorOutside;
        return replaceFile(staged, destination, last);
    }

    int installStyleAdvisorFile(const Install &install, const QString &staged) const
    {
        if (!mTables.own)
            return kErrorNoProduct;
        CFURLRef url = nullptr;
        if (const int result = ZNProductGetSupportURLCopy(mTables.own, 1, kZNProductSupportExtras, nullptr, true, &url))
            return result;
        const QString extras = urlPath(url);
        CFRelease(url);
        const QString folder = QDir(extras).filePath(qs(kZNProductAIStyleAdvisor));
        if (!QDir().mkpath(folder))
            return kErrorNotMade;
        const QString destination = QDir(folder).filePath(install.fileName);
        if (!liesInside(destination, folder))
            return kErrorOutside;
        return replaceFile(staged, destination, true);
    }

    void logInstallFailure(ZNProductRef product, const Install &install, int code) const
    {
        QString destination;
        QString kindFolder;
        supportFilePath(product, install.type, install.category, install.fileName, destination, kindFolder);
        CFStringRef path = ZNCFStringCreateFromQString(destination);
        ZNLogWithParams(1, mTables.own ? ZNProductGetName(mTables.own) : CFSTR("ELPresetPkgMgr"), code,
                        "Install Failed - %@", path);
        CFRelease(path);
    }

    QString mPackageName;
    const ELPresetPkgMgr::Tables &mTables;
};

} // namespace

ELPresetPkgMgr *ELPresetPkgMgr::sharedInstance()
{
    static ELPresetPkgMgr *manager = new ELPresetPkgMgr;
    return manager;
}

ELPresetPkgMgr::ELPresetPkgMgr()
    : mProductName(qs(kZNProductHushline))
{
}

ELPresetPkgMgr::~ELPresetPkgMgr() = default;

void ELPresetPkgMgr::setProductName(const QString &productName)
{
    QMutexLocker lock(&mSettingsMutex);
    mProductName = productName;
}

QString ELPresetPkgMgr::productName() const
{
    QMutexLocker lock(&mSettingsMutex);
    return mProductName;
}

void ELPresetPkgMgr::setPluginExtensionsProvider(std::function<QStringList()> provider)
{
    QMutexLocker lock(&mSettingsMutex);
    mPluginExtensions = std::move(provider);
}

void ELPresetPkgMgr::setShowLogHandler(std::function<void()> handler)
{
    QMutexLocker lock(&mSettingsMutex);
    mShowLog = std::move(handler);
}

bool ELPresetPkgMgr::isInstalling() const
{
    return mRunning;
}

void ELPresetPkgMgr::installPackagesLater(const QList<ZNQtPath> &packages)
{
    mPendingPackages.clear();
    for (const ZNQtPath &package : packages)
        mPendingPackages.append(package.path());
    QTimer::singleShot(kInstallLaterMs, this, &ELPresetPkgMgr::installTimerSlot);
}

void ELPresetPkgMgr::installTimerSlot()
{
    const QStringList packages = mPendingPackages;
    mPendingPackages.clear();
    installPresetPackages(packages, true);
}

void ELPresetPkgMgr::installPresetPackages(const QStringList &packages, bool askFirst)
{
    if (packages.isEmpty() || mRunning.exchange(true))
        return;

    Tables tables;
    std::function<QStringList()> pluginExtensions;
    {
        QMutexLocker lock(&mSettingsMutex);
        CFStringRef name = ZNCFStringCreateFromQString(mProductName);
        tables.own = ZNProductGetProduct(name, nullptr);
        CFRelease(name);
        pluginExtensions = mPluginExtensions;
    }
    if (tables.own) {
        for (QList<ZNProductRef> *list : {&tables.borders, &tables.textures, &tables.backgrounds, &tables.colorTables,
                                          &tables.brushes, &tables.watermarks, &tables.skies, &tables.doubleExposures})
            list->append(tables.own);
    } else {
        ZNLogEvent(kErrorNoProduct, __FILE__, __LINE__);
    }
    QStringList extensions = pluginExtensions ? pluginExtensions() : QStringList();
    for (QString &extension : extensions)
        extension = extension.toLower();
    CFArrayRef products = ZNProductGetProductsCopy();
    for (CFIndex i = 0; i < CFArrayGetCount(products); ++i) {
        auto product = static_cast<ZNProductRef>(CFArrayGetValueAtIndex(products, i));
        const QString extension = qs(ZNProductGetPresetExt(product)).toLower();
        if (!extension.isEmpty() && extensions.contains(extension))
            tables.byExtension[extension].append(product);
    }
    CFRelease(products);

    for (const QString &package : packages)
        installPackage(package, askFirst, tables);
    // Having the asset manager reload its collections after the batch waits
    // for the manager's collections.
    mRunning = false;
}

void ELPresetPkgMgr::installPackage(const QString &path, bool askFirst, const Tables &tables)
{
    const QFileInfo info(path);
    const QString packageName = info.completeBaseName();
    const QString title = tr("Install Preset Package");

    if (askFirst) {
        const QString question =
            tr("This will install the \"%1\" preset package.  Do you want to continue?").arg(info.fileName());
        if (VemoMessageBox::question(ZNWidgetsActiveMainWindow(), title, question,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes) {
            ZNLogWithParams(3, kLogSource, 0, "Preset package %s not installed: declined",
                            utf8(path).constData());
            return;
        }
    }

    Outcome outcome;
    ELPackageArchive archive;
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    const int timing = progress->timing();
    progress->setTiming(kProgressDelayMs);
    progress->runModal(
        tr("Installing Preset Package"), false,
        [&] {
            PackageInstaller installer(packageName, tables);
            outcome.code = installer.run(path, outcome.installed, outcome.errors, archive);
            return outcome.code;
        },
        ZNWidgetsActiveMainWindow(), false);
    progress->setTiming(timing);

    if (outcome.code != 0) {
        outcome.refused = true;
        outcome.problem = archive.problem();
        outcome.problemEntry = archive.problemEntry();
        showRefusal(info.fileName(), outcome);
        return;
    }
    ZNLogWithParams(3, kLogSource, 0, "Preset package %s: %d files installed, %d errors", utf8(path).constData(),
                    outcome.installed, outcome.errors);
    showResults(packageName, outcome.installed, outcome.errors);
}

void ELPresetPkgMgr::showRefusal(const QString &packageFileName, const Outcome &outcome)
{
    using Problem = ELPackageArchive::Problem;
    QString reason;
    switch (outcome.problem) {
    case Problem::Missing:
        reason = tr("the file was not found.");
        break;
    case Problem::Unreadable:
        reason = tr("the file could not be read.");
        break;
    case Problem::NotAnArchive:
        reason = tr("the file is not a preset package.");
        break;
    case Problem::Damaged:
        reason = outcome.problemEntry.isEmpty()
                     ? tr("the package is damaged.")
                     : tr("the package is damaged (\"%1\" cannot be read).").arg(outcome.problemEntry);
        break;
    case Problem::Unsupported:
        reason = tr("the package is stored in a form that this program cannot read.");
        break;
    case Problem::UnsafeEntry:
        reason = tr("it holds \"%1\", which could be written outside the folders it belongs in.")
                     .arg(outcome.problemEntry);
        break;
    case Problem::None:
    case Problem::NotWritten:
        reason = tr("its files could not be unpacked.");
        break;
    }
    const QString text = tr("The preset package \"%1\" could not be installed: %2\n\nNothing was installed.")
                             .arg(packageFileName, reason);
    ZNLogWithParams(1, kLogSource, outcome.code, "Preset package %s refused: %s", utf8(packageFileName).constData(),
                    utf8(reason).constData());
    VemoMessageBox::warning(ZNWidgetsActiveMainWindow(), tr("Install Preset Package"), text, QMessageBox::Ok);
}

void ELPresetPkgMgr::showResults(const QString &packageName, int installed, int errors)
{
    const QString title = tr("Install Preset Package");
    QString text = tr("The preset package \"%1\" has installed %2 new files.\n\n").arg(packageName).arg(installed);
    QWidget *parent = ZNWidgetsActiveMainWindow();
    if (errors == 0) {
        text += tr("There were no errors.");
        VemoMessageBox::question(parent, title, text, QMessageBox::Close, QMessageBox::Close);
        return;
    }
    text += tr("There were %1 errors. Press the Show Log button to see the errors.").arg(errors);
    VemoMessageBox box(title, text, QMessageBox::NoButton, parent);
    QPushButton *close = box.addButton(tr("Close"), QMessageBox::AcceptRole);
    QPushButton *showLog = box.addButton(tr("Show Log"), QMessageBox::RejectRole);
    box.setIcon(QMessageBox::Warning);
    box.setDefaultButton(close);
    box.exec();
    if (box.clickedButton() != showLog)
        return;

    std::function<void()> handler;
    QString productName;
    {
        QMutexLocker lock(&mSettingsMutex);
        handler = mShowLog;
        productName = mProductName;
    }
    if (handler) {
        handler();
        return;
    }
    CFStringRef name = ZNCFStringCreateFromQString(productName);
    CFURLRef url = nullptr;
    if (ZNProductGetLogFilePathCopy(ZNProductGetProduct(name, nullptr), &url) == 0) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(urlPath(url)));
        CFRelease(url);
    }
    CFRelease(name);
}
